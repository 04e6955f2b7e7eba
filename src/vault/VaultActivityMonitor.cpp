// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultActivityMonitor.h"

#include <QCoreApplication>
#include <QEvent>

VaultActivityMonitor::VaultActivityMonitor(std::function<void()> activity, QObject* parent)
    : QObject(parent), m_activity(std::move(activity))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

VaultActivityMonitor::~VaultActivityMonitor()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QString VaultActivityMonitor::windowIdentifier()
{
    return QStringLiteral("quorvantel-vault");
}

bool VaultActivityMonitor::counts(const QObject* receiver, int type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    const QString id = windowIdentifier();
    for (const QObject* o = receiver; o; o = o->parent())
        if (o->objectName() == id)
            return true;
    return false;
}

bool VaultActivityMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (m_activity && counts(watched, event->type()))
        m_activity();
    return false;
}
