// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/widgets/MessageText.h"

#include <QDesktopServices>
#include <QSet>
#include <QVBoxLayout>

#include "message/MessageSplit.h"
#include "message/SafeMarkdown.h"
#include "message/widgets/CodeBlock.h"
#include "message/widgets/CodeLinesView.h"
#include "message/widgets/FittedTextView.h"

// Splits a message into prose and code blocks and keeps one child view per block, stacked in text
// order. The constructor sets up the layout and hands its text to setText, which walks the new
// blocks beside the old views, reuses those that fit, deletes the rest and brings the layout into
// line. A link clicked in a prose view goes to openLink, which checks the address before the
// desktop gets it.
MessageText::MessageText(const QString& text, QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    setText(text);
}

void MessageText::setText(const QString& text)
{
    m_text = text;
    const QList<QWidget*> before = m_blocks;
    m_blocks.clear();
    QSet<QWidget*> kept;
    qsizetype next = 0; // the first view of `before` not looked at yet
    for (const MessageBlock& block : MessageSplit::blocks(text)) {
        QWidget* reusable = next < before.size() ? before[next] : nullptr;
        if (block.kind == MessageBlock::Kind::prose) {
            auto* view = qobject_cast<FittedTextView*>(reusable);
            if (view) {
                ++next;
                kept.insert(view);
            } else {
                view = new FittedTextView(this);
                // Given the message's width at once, so its text is laid out
                // at that width and not first at a default size.
                if (testAttribute(Qt::WA_Resized))
                    view->resize(width(), view->height());
                view->setAccessibleName(tr("Mensaje"));
                // Connected only when the view is made: a reused view keeps its connection, and a
                // second one would open each link twice.
                connect(view, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { openLink(url); });
            }
            view->setAttributedText(SafeMarkdown::attributed(block.prose));
            m_blocks.append(view);
        } else if (m_codeLines) {
            auto* same = qobject_cast<CodeLinesView*>(reusable);
            if (same && same->block().code == block.code && same->block().language == block.language) {
                ++next;
                kept.insert(same);
                m_blocks.append(same);
            } else {
                // A code view whose code changed is stepped over though not kept, so the prose
                // after it still meets its old view: with prose, code, prose and only the code
                // edited, both prose views are reused.
                if (same)
                    ++next;
                m_blocks.append(new CodeLinesView(block.code, block.language, CodeBlockText::defaultMaxLines, this));
            }
        } else {
            if (qobject_cast<CodeBlock*>(reusable))
                ++next;
            m_blocks.append(new CodeBlock(block.code, block.language, CodeBlockText::defaultMaxLines, this));
        }
    }
    for (QWidget* view : before)
        if (!kept.contains(view))
            delete view;
    // Deleted views have left the layout by now, and new ones have index -1. Slots below i are
    // already right, so inserting a new view at 1 pushes a kept one from 1 to 2, where its own
    // turn finds it in place.
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        if (m_layout->indexOf(m_blocks[i]) != i) {
            m_layout->removeWidget(m_blocks[i]);
            m_layout->insertWidget(int(i), m_blocks[i]);
        }
        m_blocks[i]->show();
    }
    // The layout that holds the message asks for its new height at once,
    // not only once the posted layout request has run.
    updateGeometry();
}

bool MessageText::openLink(const QUrl& url)
{
    const QString address = url.toString();
    // False covers both a refused address and a desktop that could not open it.
    if (!SafeMarkdown::allows(address))
        return false;
    return QDesktopServices::openUrl(url);
}
