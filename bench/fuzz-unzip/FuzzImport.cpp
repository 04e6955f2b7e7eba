// SPDX-License-Identifier: GPL-3.0-or-later
//
// libFuzzer target of the ChatGPT import's JSON side: every input is an
// export file, checked, split and stored. The few services the import uses
// from elsewhere are replaced by plain versions here (no flush to disk, the
// archive in a throw-away folder), so the target builds from the import's
// own source alone. Built with clang by fuzz.sh ("import").
#include <cstddef>
#include <cstdint>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "catalogue/ChatGPTImport.h"
#include "catalogue/Paths.h"

namespace {

QString workFolder()
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/fuzz-import-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

} // namespace

QString L10n::text(const char* key)
{
    return QString::fromUtf8(key);
}

QString Paths::archive()
{
    return workFolder() + QStringLiteral("/archivo");
}

bool FileIO::makeFolder(const QString& path, unsigned)
{
    return QDir().mkpath(path);
}

Result<void> FileIO::saveAtomically(const QString& path, const QByteArray& data, const SaveOptions&)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return Error{f.errorString()};
    return {};
}

QString FileIO::noSpaceReason()
{
    return QStringLiteral("no queda espacio en el disco");
}

bool FileIO::isNoSpace(const Error& error)
{
    return error.message.endsWith(noSpaceReason());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString in = workFolder() + QStringLiteral("/conversations.json");
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    (void)ChatGPTImport::run(in);
    QDir(Paths::archive()).removeRecursively();
    return 0;
}
