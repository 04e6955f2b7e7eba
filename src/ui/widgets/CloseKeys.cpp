// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/CloseKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

// Sees the key presses that reach the window itself: those every widget
// inside left unanswered.
class EscapeCloses final : public QObject
{
public:
    explicit EscapeCloses(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type is checked before the cast, since only a KeyPress event is sure to be a
        // QKeyEvent.
        if (watched == m_window && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // With a modifier held, as in Shift+Escape, the key passes on untouched.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                m_window->close();
                return true;
            }
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

// Call it once per window: a second call adds another shortcut on the same keys, and Qt then
// reports them as ambiguous instead of emitting activated.
void CloseKeys::install(QWidget* window)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        keys.append(QKeySequence(Qt::CTRL | Qt::Key_W));
    auto* closing = new QShortcut(window);
    closing->setKeys(keys);
    closing->setContext(Qt::WindowShortcut);
    QObject::connect(closing, &QShortcut::activated, window, &QWidget::close);
    // The filter is a child of the window and goes with it, so its plain m_window pointer stays
    // valid as long as it is used.
    window->installEventFilter(new EscapeCloses(window));
}
