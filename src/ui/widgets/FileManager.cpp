// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString service = QStringLiteral("org.freedesktop.FileManager1");

bool showItem(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Only a running or activatable file manager; a call to a missing name
    // would otherwise wait for the bus's error.
    const auto registered = bus.interface()->isServiceRegistered(service);
    const auto activatable = bus.interface()->activatableServiceNames();
    if (!(registered.isValid() && registered.value())
        && !(activatable.isValid() && activatable.value().contains(service)))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    return bus.send(call);
}

} // namespace

void FileManager::reveal(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (showItem(absolute))
        return;
    const QFileInfo info(absolute);
    const QString folder = info.isDir() ? absolute : info.absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}
