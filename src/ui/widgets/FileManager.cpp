// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

// Asks the file manager over D-Bus to select the file, and opens the containing folder when there
// is no session bus or the call ends in an error. The call is asynchronous, so the second fallback
// runs from the reply handler, after this function has returned; the handler therefore carries its
// own copy of the folder URL.
void FileManager::reveal(const QString& path)
{
    const QFileInfo info(path);
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) } << QString();
    // A file manager that stays silent for 5000 ms counts as an error, which leads to the
    // fallback.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [folder](QDBusPendingCallWatcher* w) {
        if (QDBusPendingReply<> reply = *w; reply.isError())
            QDesktopServices::openUrl(folder);
        // The watcher has no parent, so it must delete itself once the reply is in.
        w->deleteLater();
    });
}
