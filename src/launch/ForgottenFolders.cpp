// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/ForgottenFolders.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "base/FileIO.h"
#include "catalogue/Paths.h"

QString ForgottenFolders::path()
{
    return Paths::support() + QLatin1String("/carpetas-olvidadas.json");
}

QStringList ForgottenFolders::load()
{
    QStringList out;
    const Result<QByteArray> data = FileIO::readAll(path(), 4 * 1024 * 1024);
    if (!data)
        return out;
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    for (const QJsonValue& v : doc.array()) {
        if (v.isString() && !v.toString().isEmpty())
            out << v.toString();
    }
    return out;
}

Result<void> ForgottenFolders::save(const QStringList& folders)
{
    return FileIO::saveAtomically(path(),
                                  QJsonDocument(QJsonArray::fromStringList(folders)).toJson(QJsonDocument::Compact));
}
