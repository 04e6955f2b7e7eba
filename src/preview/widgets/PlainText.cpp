// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/PlainText.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "ui/widgets/ToolButtons.h"
#include "ui/widgets/TypeScale.h"

namespace {

} // namespace

// Searches a read-only text view from a bar below it. The bar keeps no list of matches: the
// current match is simply the view's selection, and each search starts from there. Typing, the
// buttons and the Return key all end in find, while updateCount scans the text separately for the
// total. The bar does not own the view and uses it in nearly every method, so the view must
// outlive its use. PlainText puts the two together and opens the bar with the Find shortcut.
FindBar::FindBar(QPlainTextEdit* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setAccessibleName(tr_("Buscar en el texto"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(tr_("Buscar"));
    m_field->setAccessibleName(tr_("Texto buscado"));
    m_field->setClearButtonEnabled(true);
    m_field->installEventFilter(this);
    m_count = new QLabel(this);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setForegroundRole(QPalette::PlaceholderText);
    m_count->setFont(TypeScale::caption());
    m_previous = ToolButtons::icon(QStringLiteral("chevron.up"), tr_("Anterior"), this);
    m_next = ToolButtons::icon(QStringLiteral("chevron.down"), tr_("Siguiente"), this);
    m_close = ToolButtons::icon(QStringLiteral("xmark"), tr_("Cerrar la búsqueda"), this);
    row->addWidget(m_field, 1);
    row->addWidget(m_count);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_close);
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        // Searching as one types starts again from the top of the selection.
        QTextCursor cursor = m_view->textCursor();
        // Lets a growing word stay on its match: with "ab" selected at 10 to 12, typing "c"
        // searches again from 10 and can find "abc" there, while a search from 12 would skip it.
        cursor.setPosition(cursor.selectionStart());
        m_view->setTextCursor(cursor);
        if (!m_field->text().isEmpty())
            find(false);
        updateCount();
    });
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_close, &QToolButton::clicked, this, &FindBar::close);
    hide();
}

void FindBar::open()
{
    // selectedText marks line breaks with the paragraph separator. A selection over several lines
    // is not taken, and the last search stays in the field.
    const QString selected = m_view->textCursor().selectedText();
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
        // Without the blocker, setText would start a search and move the selection just read. The
        // count then has to be updated by hand below.
        const QSignalBlocker block(m_field);
        m_field->setText(selected);
    }
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    updateCount();
}

// The searched text stays in the field for the next opening, and the focus goes back to the text
// so that the keyboard keeps working there.
void FindBar::close()
{
    hide();
    m_view->setFocus(Qt::OtherFocusReason);
}

bool FindBar::findNext()
{
    return find(false);
}

bool FindBar::findPrevious()
{
    return find(true);
}

// Searches from the selection first and then once from the far end, ignoring case. The second pass
// covers the whole text, so with a single match it finds the same one again and still returns
// true; false means an empty field or no match anywhere.
bool FindBar::find(bool backward)
{
    const QString needle = m_field->text();
    if (needle.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (m_view->find(needle, flags))
        return true;
    // Round the end: from the other end of the text once more.
    QTextCursor start(m_view->document());
    start.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    const QTextCursor found = m_view->document()->find(needle, start, flags);
    if (found.isNull())
        return false;
    m_view->setTextCursor(found);
    m_view->ensureCursorVisible();
    return true;
}

void FindBar::updateCount()
{
    const QString needle = m_field->text();
    // Needed for more than the label: an empty needle matches everywhere and has size 0, so the
    // loop below would never advance.
    if (needle.isEmpty()) {
        m_count->clear();
        return;
    }
    const QString& text = m_view->document()->toPlainText();
    qsizetype matches = 0;
    // Ignores case, as find does. Each step skips the whole match, so overlaps are not counted:
    // "aa" in "aaaa" is found at 0 and 2, giving 2.
    for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive))
        ++matches;
    m_count->setText(matches == 0   ? tr_("Sin resultados")
                     : matches == 1 ? tr_("1 resultado")
                                    : tr_("%1 resultados").arg(matches));
}

// Returning true keeps Escape and Return from travelling on, for example to a surrounding dialog
// that would close. Other keys reach the field as usual.
bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

PlainText::PlainText(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_view = new QPlainTextEdit(this);
    m_view->setReadOnly(true);
    // Set after setReadOnly, which changes these flags itself. Leaving out the link flags is what
    // keeps links inactive.
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setUndoRedoEnabled(false);
    m_view->setFont(TypeScale::monoCallout());
    m_view->document()->setDocumentMargin(10);
    m_view->setAccessibleName(tr_("Texto del archivo"));
    m_view->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(m_view, 1);
    m_find = new FindBar(m_view, this);
    column->addWidget(m_find);

    auto* find = new QAction(tr_("Buscar…"), this);
    find->setShortcut(QKeySequence::Find);
    // The shortcut works while the focus is in the text or in the find bar, and does not react
    // elsewhere in the window.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, m_find, &FindBar::open);
    addAction(find);
    setFocusProxy(m_view);
    // An empty text returns early in setText, which is fine here as both m_text and the new view
    // start empty.
    setText(text);
}

void PlainText::setText(const QString& text)
{
    // The view always holds m_text: an equal text changes nothing.
    if (text == m_text)
        return;
    m_text = text;
    m_view->setPlainText(text);
}
