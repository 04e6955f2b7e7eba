// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/CodeTabStrip.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>

#include "base/L10n.h"
#include "codepane/widgets/NewFilePopover.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/SystemColours.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"
#include "workspace/CodeWorkspaceModel.h"
#include "base/Text.h"

namespace {

// One tab: the file's name and, in a 14-point box, the close button or the
// orange dot of unsaved changes. A click anywhere on it opens the file.
class CodeTab final : public QWidget
{
public:
    CodeTab(CodeWorkspaceModel& model, const QString& path, QWidget* parent)
        : QWidget(parent), m_model(model), m_path(path)
    {
        setObjectName(QStringLiteral("codeTab"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 7, 10, 7);
        layout->setSpacing(6);
        m_name = new QLabel(Text::displayLine(QFileInfo(path).fileName()), this);
        m_name->setTextFormat(Qt::PlainText);
        m_name->setFont(TypeScale::callout());
        layout->addWidget(m_name);
        m_box = new QWidget(this);
        m_box->setFixedSize(14, 14);
        layout->addWidget(m_box);
        m_close = new QToolButton(m_box);
        m_close->setObjectName(QStringLiteral("closeTab"));
        m_close->setAutoRaise(true);
        m_close->setIcon(Symbols::icon(QStringLiteral("xmark")));
        m_close->setIconSize(QSize(9, 9));
        m_close->setGeometry(0, 0, 14, 14);
        m_close->setToolTip(tr_("Cerrar"));
        m_close->setAccessibleName(tr_("Cerrar") + QLatin1Char(' ') + QFileInfo(path).fileName());
        connect(m_close, &QToolButton::clicked, this, [this] { m_model.closeTab(m_path, true); });
    }

    const QString& path() const { return m_path; }

    void sync()
    {
        const bool active = m_model.isTabActive(m_path);
        const bool dirty = m_model.isTabDirty(m_path);
        if (active != m_active || dirty != m_dirty)
            update();
        m_active = active;
        m_dirty = dirty;
        m_name->setForegroundRole(active ? QPalette::WindowText : QPalette::PlaceholderText);
        // The dot takes the close button's place; the button comes back
        // once the changes are saved.
        m_close->setVisible(!dirty);
        m_box->setToolTip(dirty ? tr_("Cambios sin guardar") : QString());
        const QString name = QFileInfo(m_path).fileName();
        setAccessibleName(dirty ? name + QStringLiteral(", ") + tr_("Cambios sin guardar") : name);
        setProperty("active", active);
        setProperty("dirty", dirty);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_active) {
            p.fillRect(rect(), Theme::editorBackground().in(this));
            p.fillRect(QRect(0, 0, width(), 2), SystemColours::orange(palette()));
        }
        if (m_dirty) {
            const QRect box = m_box->geometry();
            p.setPen(Qt::NoPen);
            p.setBrush(SystemColours::orange(palette()));
            p.drawEllipse(QRectF(box.center().x() - 3.0, box.center().y() - 3.0, 7, 7));
        }
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_model.open(m_path);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            m_model.open(m_path);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    CodeWorkspaceModel& m_model;
    const QString m_path;
    QLabel* m_name = nullptr;
    QWidget* m_box = nullptr;
    QToolButton* m_close = nullptr;
    bool m_active = false;
    bool m_dirty = false;
};

} // namespace

CodeTabStrip::CodeTabStrip(CodeWorkspaceModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("codeTabStrip"));
    setFixedHeight(30);
    setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(1);
    m_plus = new QToolButton(m_row);
    m_plus->setObjectName(QStringLiteral("newFileButton"));
    m_plus->setAutoRaise(true);
    m_plus->setIcon(Symbols::icon(QStringLiteral("plus")));
    m_plus->setIconSize(QSize(12, 12));
    m_plus->setFixedSize(30, 28);
    m_plus->setToolTip(tr_("Nuevo archivo"));
    m_plus->setAccessibleName(tr_("Nuevo archivo"));
    m_rowLayout->addWidget(m_plus);
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_row);
    // The scroll area fills the widget it takes; the bar shows through.
    m_row->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("statusMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(TypeScale::caption());
    m_message->setForegroundRole(QPalette::PlaceholderText);
    m_message->setContentsMargins(0, 0, 6, 0);
    layout->addWidget(m_message);

    m_save = new QPushButton(tr_("Guardar"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setToolTip(tr_("Guardar (Ctrl+S)"));
    layout->addWidget(m_save);
    layout->addSpacing(8);
    // The model says how the save went in its message line.
    connect(m_save, &QPushButton::clicked, this, [this] { (void)m_model.save(); });

    m_popover = new NewFilePopover(model, this);
    connect(m_plus, &QToolButton::clicked, this, [this] { m_model.beginNewFile(); });
    sync();
}

QWidget* CodeTabStrip::tabFor(const QString& path) const
{
    for (QWidget* tab : m_tabs)
        if (static_cast<CodeTab*>(tab)->path() == path)
            return tab;
    return nullptr;
}

void CodeTabStrip::rebuildTabs()
{
    // Tabs go later, not at once: the click that closed one is still
    // being delivered to it.
    for (QWidget* tab : std::as_const(m_tabs)) {
        tab->hide();
        tab->deleteLater();
    }
    m_tabs.clear();
    int at = 0;
    for (const QString& path : m_model.openTabs()) {
        auto* tab = new CodeTab(m_model, path, m_row);
        m_rowLayout->insertWidget(at++, tab);
        m_tabs.append(tab);
    }
    m_shownTabs = m_model.openTabs();
}

void CodeTabStrip::sync()
{
    if (m_shownTabs != m_model.openTabs())
        rebuildTabs();
    for (QWidget* tab : std::as_const(m_tabs))
        static_cast<CodeTab*>(tab)->sync();
    const std::optional<QString>& message = m_model.message();
    m_message->setVisible(message.has_value());
    m_message->setText(message.value_or(QString()));
    m_save->setEnabled(m_model.canSave());

    m_popover->sync();
    if (m_model.showNewFile() && !m_popover->isVisible()) {
        m_popover->adjustSize();
        m_popover->move(m_plus->mapToGlobal(QPoint(0, m_plus->height())));
        m_popover->show();
        m_popover->nameField()->setFocus();
    } else if (!m_model.showNewFile() && m_popover->isVisible()) {
        m_popover->hide();
    }
}
