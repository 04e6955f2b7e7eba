// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/widgets/TerminalAccessible.h"

#include <algorithm>

#include <QAccessibleWidget>

#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSnapshot.h"
#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalView.h"

namespace {

class Terminal final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit Terminal(TerminalView* view) : QAccessibleWidget(view, QAccessible::Terminal) {}

    TerminalView* view() const { return static_cast<TerminalView*>(object()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && view()->accessibleName().isEmpty() && view()->session())
            return view()->session()->label();
        if (t == QAccessible::Value)
            return lines().join(u'\n');
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.editable = true;
        s.selectableText = true;
        return s;
    }

    // The text interface over the screen's lines.
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = lines().join(u'\n');
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = std::clamp(endOffset < 0 ? int(all.size()) : endOffset, startOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(lines().join(u'\n').size()); }
    int cursorPosition() const override
    {
        const TerminalSession* session = view()->session();
        if (!session)
            return 0;
        const TerminalSnapshot& screen = session->screen();
        const QStringList shown = lines();
        const int row = std::clamp(screen.cursor().row, 0, int(shown.size()) - 1);
        int offset = 0;
        for (int r = 0; r < row; ++r)
            offset += int(shown[r].size()) + 1;
        return offset + std::clamp(screen.cursor().col, 0, int(shown.value(row).size()));
    }
    // The caret is the program's: moving it is typing, which a reader does not do.
    void setCursorPosition(int) override {}
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int offset) const override
    {
        const QStringList shown = lines();
        int row = 0;
        while (row < shown.size() && offset > shown[row].size()) {
            offset -= int(shown[row].size()) + 1;
            ++row;
        }
        const QSizeF cell = view()->cellSize();
        const QPoint topLeft = view()->mapToGlobal(QPoint(int(offset * cell.width()), int(row * cell.height())));
        return QRect(topLeft, QSize(int(cell.width()), int(cell.height())));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QSizeF cell = view()->cellSize();
        if (cell.width() <= 0 || cell.height() <= 0)
            return -1;
        const QPoint local = view()->mapFromGlobal(point);
        const QStringList shown = lines();
        const int row = int(local.y() / cell.height());
        if (local.x() < 0 || row < 0 || row >= shown.size())
            return -1;
        int offset = 0;
        for (int r = 0; r < row; ++r)
            offset += int(shown[r].size()) + 1;
        return offset + std::min(int(local.x() / cell.width()), int(shown[row].size()));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QStringList lines() const
    {
        QStringList out;
        const TerminalSession* session = view()->session();
        if (!session)
            return out;
        const TerminalSnapshot& screen = session->screen();
        for (int r = 0; r < screen.rows(); ++r)
            out << screen.rowText(r);
        return out;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<TerminalView*>(object))
        return new Terminal(view);
    return nullptr;
}

} // namespace

void TerminalAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void TerminalAccessible::screenChanged(TerminalView* view)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(view, QAccessible::VisibleDataChanged);
    QAccessible::updateAccessibility(&event);
}

void TerminalAccessible::nameChanged(TerminalView* view)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(view, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
