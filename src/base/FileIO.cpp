// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FileIO.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "base/L10n.h"

Result<void> FileIO::saveAtomically(const QString& path, const QByteArray& data, const SaveOptions& options)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (options.makeParents && !QFileInfo::exists(parent)) {
        if (!makeFolder(parent, options.privateFolder ? 0700 : 0))
            return Error{tr_("No se pudo crear la carpeta %1").arg(parent)};
    }
    QSaveFile file(path);
    // QSaveFile falls back to writing in place where the folder forbids
    // creating a temporary file; that would break atomicity, so refuse.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return Error{tr_("No se pudo escribir %1: %2").arg(path, file.errorString())};
    if (options.permissions != QFileDevice::Permissions{})
        file.setPermissions(options.permissions);
    if (file.write(data) != data.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Error{tr_("No se pudo escribir %1: %2").arg(path, why)};
    }
    if (!file.commit())
        return Error{tr_("No se pudo escribir %1: %2").arg(path, file.errorString())};
    return {};
}

Result<QByteArray> FileIO::readAll(const QString& path, qint64 limit)
{
    // Only regular files: opening a named pipe put in a file's place would
    // block the caller (often the GUI thread) until someone writes to it.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return Error{tr_("No se pudo leer %1: no es un archivo").arg(path)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{tr_("No se pudo leer %1: %2").arg(path, file.errorString())};
    QByteArray data = limit < 0 ? file.readAll() : file.read(limit);
    if (file.error() != QFileDevice::NoError)
        return Error{tr_("No se pudo leer %1: %2").arg(path, file.errorString())};
    return data;
}

bool FileIO::makeFolder(const QString& path, unsigned mode)
{
    if (!QDir().mkpath(path))
        return false;
    if (mode != 0 && ::chmod(QFile::encodeName(path).constData(), mode) != 0)
        return false;
    return true;
}
