// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/LaunchFile.h"

#include <QFile>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "base/SetAside.h"

QString LaunchFile::path()
{
    return Paths::support() + QLatin1String("/lanzadas.json");
}

QList<LaunchRecord> LaunchFile::load()
{
    const Result<QByteArray> data = FileIO::readAll(path());
    if (!data)
        return {};
    return LaunchRecords::decode(*data).value_or(QList<LaunchRecord>());
}

Result<void> LaunchFile::save(const QList<LaunchRecord>& records)
{
    const QString file = path();
    if (QFile::exists(file)) {
        const Result<QByteArray> old = FileIO::readAll(file);
        if (!old || !LaunchRecords::decode(*old)) {
            if (SetAside::move(file).isEmpty())
                return Error{tr_("No se pudo apartar %1, que no se puede leer; no se ha escrito nada.").arg(file)};
        }
    }
    return FileIO::saveAtomically(file, LaunchRecords::encode(records));
}
