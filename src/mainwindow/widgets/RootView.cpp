// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/widgets/RootView.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "store/Store.h"
#include "base/L10n.h"
#include "ui/widgets/Prompter.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

RootView::RootView(Store& store, WindowModel* model, QWidget* parent) : QWidget(parent), m_store(store), m_model(model)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setContent(new QWidget(this));
    // The notice shows in the active window: another active window is
    // looked at once per event-loop turn.
    connect(&m_store, &Store::activeChanged, this, [this] {
        if (m_syncQueued)
            return;
        m_syncQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_syncQueued = false;
            sync();
        });
    });
    connect(&m_store, &Store::noticeChanged, this, &RootView::sync);
    QTimer::singleShot(0, this, &RootView::sync);
}

RootView::~RootView()
{
    closeAlert();
}

QString RootView::warningTitle()
{
    return tr_("Aviso");
}

QString RootView::doneTitle()
{
    return tr_("Listo");
}

void RootView::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_layout->addWidget(m_content, 1);
    }
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A notice that waited while the window was hidden shows now.
    QTimer::singleShot(0, this, &RootView::sync);
}

void RootView::closeAlert()
{
    if (!m_alert)
        return;
    QMessageBox* box = m_alert;
    m_alert = nullptr;
    // Taken away without an answer: the notice stays for the next window.
    box->disconnect(this);
    box->hide();
    box->deleteLater();
}

void RootView::sync()
{
    const bool shows = m_store.notice().has_value() && m_store.active() == m_model && window()->isVisible();
    if (!shows) {
        closeAlert();
        return;
    }
    const QString title = m_store.noticeIsWarning() ? warningTitle() : doneTitle();
    if (!m_alert) {
        auto* box = new QMessageBox(window());
        box->setWindowModality(Qt::WindowModal);
        box->setTextFormat(Qt::PlainText);
        Prompter::giveIcon(box);
        QPushButton* ok = box->addButton(tr_("OK"), QMessageBox::AcceptRole);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        // However it is dismissed, the notice and its flag go.
        connect(box, &QMessageBox::finished, this, [this, box] {
            if (m_alert != box)
                return;
            m_alert = nullptr;
            box->deleteLater();
            m_store.dismissNotice();
        });
        m_alert = box;
    }
    // The title is the body's heading too: a window manager may show no
    // title bar. The notice follows under it, with the alert's symbol.
    m_alert->setWindowTitle(title);
    m_alert->setIcon(m_store.noticeIsWarning() ? QMessageBox::Warning : QMessageBox::Information);
    m_alert->setText(title);
    m_alert->setInformativeText(*m_store.notice());
    // The notice is outside text: never read as markup.
    if (auto* body = m_alert->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s))
        body->setTextFormat(Qt::PlainText);
    if (auto* heading = m_alert->findChild<QLabel*>(u"qt_msgbox_label"_s)) {
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
    }
    m_alert->setAccessibleName(title);
    m_alert->setAccessibleDescription(*m_store.notice());
    if (!m_alert->isVisible())
        m_alert->open();
}
