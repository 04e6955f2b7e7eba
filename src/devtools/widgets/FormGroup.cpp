// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/FormGroup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "devtools/widgets/ToolLook.h"
#include "ui/widgets/TypeScale.h"

namespace {

// A one-pixel line in the separator colour.
class Separator : public QWidget
{
public:
    explicit Separator(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The line starts 12 pixels in, level with the labels of addLabelled: at width 300 it
        // covers x 12 to 299.
        painter.fillRect(rect().adjusted(12, 0, 0, 0), ToolLook::separator(palette()));
    }
};

} // namespace

FormGroup::FormGroup(QWidget* parent) : RoundedPanel(10, true, false, parent), m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 4, 0, 4);
    m_rows->setSpacing(0);
}

// Rows after the first get a separator above them, so three rows have two lines. The layout makes
// row a child of this panel.
void FormGroup::addRow(QWidget* row)
{
    if (m_count++ > 0) {
        // The line above a row shows and hides with it.
        auto* line = new Separator(this);
        m_rows->addWidget(line);
        row->installEventFilter(this);
        m_lines.insert(row, line);
    }
    m_rows->addWidget(row);
}

// Keeps a line in step with its row. The ToParent events follow the row's own show and hide calls,
// even while the panel itself is not on screen.
bool FormGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        if (QWidget* line = m_lines.value(watched))
            line->setVisible(event->type() == QEvent::ShowToParent);
    }
    return RoundedPanel::eventFilter(watched, event);
}

QWidget* FormGroup::addLabelled(const QString& label, QWidget* content)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(10);
    auto* title = new QLabel(label, row);
    title->setTextFormat(Qt::PlainText);
    title->setFont(TypeScale::body());
    title->setBuddy(content);
    title->setMinimumWidth(118);
    layout->addWidget(title);
    layout->addWidget(content, 1);
    // A name the caller has already given content is kept.
    if (content->accessibleName().isEmpty())
        content->setAccessibleName(label);
    // Going through addRow gives the row a separator unless it is the first, so hiding the
    // returned widget hides that line too.
    addRow(row);
    return row;
}
