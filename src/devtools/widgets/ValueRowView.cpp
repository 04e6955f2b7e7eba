// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/ValueRowView.h"

#include <algorithm>

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextLayout>

#include "base/L10n.h"
#include "devtools/widgets/SymbolButton.h"
#include "devtools/widgets/ToolLook.h"
#include "ui/widgets/TypeScale.h"

namespace {

// The value's text view, its first line a little lower so that it sits on
// the label's line.
class ValueText : public QPlainTextEdit
{
public:
    // The top margin moves the text down inside the view and takes room from it, so fitHeight adds
    // the same kTop to the height.
    explicit ValueText(QWidget* parent) : QPlainTextEdit(parent) { setViewportMargins(0, kTop, 0, 0); }

    static constexpr int kTop = 3;
};

} // namespace

// Creates the label, the text view and the copy button as children, and raises a line limit below
// 1 to 1, so that the clamp in fitHeight has a valid range.
ValueRowView::ValueRowView(const QString& label, const QFont& valueFont, int maxLines, QWidget* parent)
    : QWidget(parent), m_labelText(label), m_maxLines(std::max(1, maxLines)), m_label(new QLabel(label, this)),
      m_view(new ValueText(this)), m_copy(new SymbolButton(QStringLiteral("doc.on.doc"), QString(), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(10);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(TypeScale::body());
    m_label->setMinimumWidth(118);
    row->addWidget(m_label, 0, Qt::AlignVCenter);

    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setFont(valueFont);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Has to match the wrap mode in fitHeight, or the counted lines would differ from those drawn.
    m_view->setWordWrapMode(QTextOption::WrapAnywhere);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // The document's default margin would take space that fitHeight does not count.
    m_view->document()->setDocumentMargin(0);
    m_view->setAccessibleName(label);
    // Tab moves on to the next widget instead of being kept by the text view.
    m_view->setTabChangesFocus(true);
    // The view's resize events reach eventFilter this way, without a further subclass.
    m_view->installEventFilter(this);
    row->addWidget(m_view, 1, Qt::AlignVCenter);

    m_copy->setAccessibleName(tr_("Copiar %1").arg(label));
    m_copy->setToolTip(tr_("Copiar"));
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    connect(m_copy, &QToolButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        // Copies the stored value rather than the view's text or selection, so a value longer than
        // the visible lines is copied whole.
        clipboard->setText(m_value);
    });
    // With no value yet, this gives the row the height of one line.
    fitHeight();
}

void ValueRowView::setValue(const QString& value)
{
    // An unchanged value is not set again, which keeps the user's selection and spares a new
    // layout. While the view is empty the test lets the call through.
    if (value == m_value && !m_view->toPlainText().isEmpty())
        return;
    m_value = value;
    m_view->setPlainText(value);
    fitHeight();
}

void ValueRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

bool ValueRowView::eventFilter(QObject* watched, QEvent* event)
{
    // The view's own width decides the wrapping, known once it is resized.
    if (watched == m_view && event->type() == QEvent::Resize)
        fitHeight();
    // The event is only observed; the base class's answer lets the view handle its resize as
    // usual.
    return QWidget::eventFilter(watched, event);
}

// Counts the wrapped lines in a separate layout, limits them to m_maxLines and fixes the view's
// height to match. It runs after a new value and after a resize of the row or the view, as either
// can change the wrapping.
void ValueRowView::fitHeight()
{
    // The lines the value takes at the view's width, laid out as the view
    // lays it out (wrapping anywhere).
    const qreal width = std::max(1, m_view->width() - 2);
    // The view's own font is used so that the lines break at the same widths.
    QTextLayout layout(m_value, m_view->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // With a limit of 2, five wrapped lines count as 2, and a count of 0 still leaves room for
    // one.
    lines = std::clamp(lines, 1, m_maxLines);
    // Two lines with a spacing of 16 give 2 * 16 + 3 + 3 = 38 pixels.
    const int height = lines * m_view->fontMetrics().lineSpacing() + ValueText::kTop + 3;
    // Changing the height resizes the view, which calls this method again through the filter; the
    // check ends that cycle once the height fits.
    if (m_view->height() != height)
        m_view->setFixedHeight(height);
}
