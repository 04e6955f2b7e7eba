// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/TextPreview.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>

#include "base/Futures.h"
#include "base/L10n.h"
#include "preview/widgets/MarkdownDocumentView.h"
#include "preview/widgets/PlainText.h"
#include "preview/widgets/PreviewMessageView.h"
#include "ui/widgets/TypeScale.h"

// Loads a text file in the background and shows it as plain text, as rendered Markdown or as a
// message. The result of the load replaces m_content and goes through present, the one place that
// picks the page. The tab bar and setSource drive each other, with m_content.source as the state
// they share. The text and message views are made on demand and then kept in the stack.
TextPreview::TextPreview(const QString& path, bool markdown, QWidget* parent) : QWidget(parent), m_path(path)
{
    // Set before the load starts because setSource ignores files that are not Markdown; this way
    // the mode can be switched while waiting.
    m_content.markdown = markdown;
    setAccessibleName(markdown ? tr_("Vista previa del documento") : tr_("Vista previa del texto"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (markdown) {
        m_switch = new QTabBar(this);
        m_switch->addTab(TextContent::renderedLabel());
        m_switch->addTab(TextContent::sourceLabel());
        m_switch->setDrawBase(false);
        m_switch->setExpanding(false);
        m_switch->setDocumentMode(true);
        m_switch->setAccessibleName(tr_("Modo de vista"));
        m_switch->setFocusPolicy(Qt::StrongFocus);
        auto* bar = new QHBoxLayout;
        bar->setContentsMargins(6, 6, 6, 6);
        bar->addStretch(1);
        bar->addWidget(m_switch);
        bar->addStretch(1);
        column->addLayout(bar);
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setForegroundRole(QPalette::Mid);
        column->addWidget(divider);
        // Connected after the tabs are added: the first one emits currentChanged as it becomes
        // current, and setSource could then reach present before m_stack exists.
        connect(m_switch, &QTabBar::currentChanged, this, [this](int index) { setSource(index == 1); });
    }
    m_stack = new QStackedLayout;
    m_waiting = new QWidget(this);
    m_stack->addWidget(m_waiting);
    column->addLayout(m_stack, 1);
    m_notice = new QLabel(this);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setText(TextContent::notice());
    m_notice->setContentsMargins(6, 6, 6, 6);
    m_notice->setFont(TypeScale::caption());
    m_notice->setForegroundRole(QPalette::PlaceholderText);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->hide();
    column->addWidget(m_notice);

    Futures::whenDone(TextContent::loadInBackground(path, markdown), this, [this](TextContent content) {
        // The user may have switched modes during the load, so the current choice is carried into
        // the result before it replaces m_content.
        content.source = m_content.source;
        m_content = std::move(content);
        present();
        emit loaded();
    });
}

void TextPreview::setSource(bool source)
{
    if (!m_content.markdown || m_content.source == source)
        return;
    // Stored before the tab moves: setCurrentIndex calls back into this method, which then finds
    // the value unchanged and returns, so present runs once.
    m_content.source = source;
    if (m_switch && m_switch->currentIndex() != (source ? 1 : 0))
        m_switch->setCurrentIndex(source ? 1 : 0);
    present();
}

// Shows what the loaded content calls for; switching never reads the file
// again and each view is made once.
void TextPreview::present()
{
    switch (m_content.display()) {
    case TextContent::Display::nothing:
        m_stack->setCurrentWidget(m_waiting);
        break;
    case TextContent::Display::message:
        if (!m_message) {
            m_message = new PreviewMessageView(TextContent::message(m_path), this);
            m_stack->addWidget(m_message);
        }
        m_stack->setCurrentWidget(m_message);
        break;
    case TextContent::Display::rendered:
        if (!m_rendered) {
            m_rendered = new MarkdownDocumentView(m_content.shownText(), this);
            m_stack->addWidget(m_rendered);
        }
        m_stack->setCurrentWidget(m_rendered);
        break;
    case TextContent::Display::plain:
        if (!m_plain) {
            m_plain = new PlainText(QString(), this);
            m_stack->addWidget(m_plain);
        }
        m_plain->setText(m_content.shownText());
        m_stack->setCurrentWidget(m_plain);
        break;
    }
    // Focus given to the preview goes to the text shown (Ctrl+F finds there).
    QWidget* shown = m_stack->currentWidget();
    QWidget* focused = QApplication::focusWidget();
    // The switch is left out, so changing tabs from the keyboard keeps the focus there.
    const bool hadFocus = focused && focused != m_switch && (focused == this || isAncestorOf(focused));
    // While waiting there is no proxy, so focus given to the preview stays on this widget and can
    // move on to the text once it is shown.
    setFocusProxy(shown == m_waiting ? nullptr : shown);
    if (hadFocus && shown != m_waiting)
        shown->setFocus(Qt::OtherFocusReason);
    // Hidden only when a finished load brought no text, as there is then nothing to switch
    // between.
    if (m_switch)
        m_switch->setVisible(m_content.content.has_value() || !m_content.loaded);
    m_notice->setVisible(m_content.showsNotice());
}
