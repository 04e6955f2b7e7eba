// SPDX-License-Identifier: GPL-3.0-or-later
//
// libFuzzer target of the ZIP reader: every input is written to a file and
// extracted with a filter that accepts every entry, so all paths of the
// reader (headers, ZIP64 fields, names, both methods, the bounds) are
// reached. Built with clang by fuzz.sh, never by the project's compiler.
#include <cstddef>
#include <cstdint>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include "catalogue/Unzip.h"

namespace {

QString workFolder()
{
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/fuzz-unzip-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Small bounds keep each run fast; the logic checked is the same.
    Unzip::maxEntrySize = 1 << 20;
    Unzip::maxTotalSize = 4 << 20;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString zip = workFolder() + QStringLiteral("/in.zip");
    const QString out = workFolder() + QStringLiteral("/out");
    QFile file(zip);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    (void)Unzip::extract(
        zip, [](const QString&) { return true; }, out);
    QDir(out).removeRecursively();
    return 0;
}
