// SPDX-License-Identifier: GPL-3.0-or-later
//
// ChatGPT exports reach hundreds of MB. This benchmark writes an export of
// about N MB (first argument, 300 by default) of generated conversations,
// as conversations.json and as a deflated ZIP, and prints:
//  - Unzip::extract of the ZIP against the anchor "zlib inflate of the same
//    stream into a buffer that is reused" (the decompression floor);
//  - ChatGPTImport::run on the JSON against the anchor "read the file and
//    write its bytes into as many files as there are conversations";
//  - the repeated import of the unchanged export, which writes nothing;
//  - the peak resident memory of an import in a fresh process against the
//    export's size.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <zlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../support/BenchSupport.h"
#include "ZipBuilder.h"
#include "catalogue/ChatGPTImport.h"
#include "catalogue/Paths.h"
#include "catalogue/Unzip.h"

namespace {

using BenchSupport::msSince;

// One conversation of `turns` user/assistant pairs, shaped like the export.
QByteArray conversation(int index, int turns)
{
    QByteArray mapping;
    QByteArray parent = "null";
    for (int t = 0; t < 2 * turns; ++t) {
        const QByteArray id = "n" + QByteArray::number(index) + "-" + QByteArray::number(t);
        const bool user = t % 2 == 0;
        const QByteArray text =
            user ? QByteArray("¿Cómo configuro el servidor para el proyecto número ") + QByteArray::number(t) + "?"
                 : QByteArray("Primero revisa la configuración; después ").repeated(12 + t % 7);
        if (!mapping.isEmpty())
            mapping += ",\n";
        mapping += "    \"" + id + "\": {\"id\": \"" + id + "\", \"message\": {\"id\": \"" + id
                   + "\", \"author\": {\"role\": \"" + (user ? "user" : "assistant")
                   + "\", \"name\": null, \"metadata\": {}}, \"create_time\": 1733900000.5, \"content\": "
                     "{\"content_type\": \"text\", "
                     "\"parts\": [\""
                   + text
                   + "\"]}, \"status\": \"finished_successfully\", \"weight\": 1.0, \"metadata\": {}}, "
                     "\"parent\": "
                   + parent + ", \"children\": []}";
        parent = "\"" + id + "\"";
    }
    const QByteArray cid = QByteArray::number(0x6759b2c4 + index, 16) + "-8f1e-800a-9c3d-1f2e3a4b5c6d";
    return "  {\"title\": \"Conversación " + QByteArray::number(index)
           + "\", \"create_time\": 1733900000.1, "
             "\"update_time\": 1733900300.5, \"mapping\": {\n"
           + mapping + "}, \"current_node\": " + parent + ", \"conversation_id\": \"" + cid + "\", \"id\": \"" + cid
           + "\", \"default_model_slug\": \"gpt-4o\"}";
}

double inflateAnchor(const QByteArray& deflated)
{
    const auto t0 = std::chrono::steady_clock::now();
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    std::vector<unsigned char> out(65536);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.constData()));
    zs.avail_in = uInt(deflated.size());
    int r = Z_OK;
    while (r == Z_OK) {
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
        r = inflate(&zs, Z_NO_FLUSH);
    }
    inflateEnd(&zs);
    return msSince(t0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 targetBytes = (argc > 1 ? std::max(1, atoi(argv[1])) : 300) * 1'000'000LL;
    QTemporaryDir dir;
    qputenv("QUORVANTEL_HOME", QFile::encodeName(dir.path() + QStringLiteral("/home")));
    qputenv("QUORVANTEL_SUPPORT", QFile::encodeName(dir.path() + QStringLiteral("/support")));
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    Paths::resetForTesting();

    const QString json = dir.path() + QStringLiteral("/conversations.json");
    const QString zip = dir.path() + QStringLiteral("/export.zip");
    int conversations = 0;
    qint64 jsonSize = 0;
    QByteArray deflatedBody;
    {
        QByteArray all = "[\n";
        while (all.size() < targetBytes) {
            if (conversations > 0)
                all += ",\n";
            all += conversation(conversations, 4 + conversations % 30);
            ++conversations;
        }
        all += "\n]\n";
        jsonSize = all.size();
        QFile f(json);
        if (!f.open(QIODevice::WriteOnly) || f.write(all) != all.size())
            return 1;
        f.close();
        const ZipBuilder::Entry entry = ZipBuilder::deflated("conversations.json", all);
        deflatedBody = entry.body;
        QFile z(zip);
        if (!z.open(QIODevice::WriteOnly)
            || z.write(ZipBuilder::build({entry, ZipBuilder::Entry{"chat.html", "<html/>"}})) < 0)
            return 1;
    }
    std::printf("export: %d conversations, %.1f MB JSON, %.1f MB ZIP\n", conversations, jsonSize / 1e6,
                QFileInfo(zip).size() / 1e6);

    // Extraction against the decompression floor.
    const QString out = dir.path() + QStringLiteral("/out");
    auto t0 = std::chrono::steady_clock::now();
    if (!Unzip::extract(
             zip, [](const QString& n) { return n.endsWith(QLatin1String(".json")); }, out)
             .ok())
        return 1;
    const double extract = msSince(t0);
    QDir(out).removeRecursively();
    const double inflateMs = inflateAnchor(deflatedBody);
    deflatedBody.clear();
    std::printf("extract: %.0f ms; anchor, zlib inflate of the stream: %.0f ms; ratio %.2f\n", extract, inflateMs,
                extract / inflateMs);

    // Peak memory of one import in a fresh process (the generator above
    // held the export in memory, so this process's own peak says nothing).
    const pid_t child = fork();
    if (child == 0) {
        const Result<int> r = ChatGPTImport::run(zip);
        _exit(r ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const double peakMb = usage.ru_maxrss / 1e3;
    std::printf("import of the ZIP in a fresh process: peak RSS %.0f MB; ratio to the JSON size %.2f%s\n", peakMb,
                peakMb * 1e6 / double(jsonSize), WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : " (FAILED)");
    QDir(Paths::archive()).removeRecursively();

    // Import against the I/O floor of the same bytes in as many files.
    t0 = std::chrono::steady_clock::now();
    const Result<int> first = ChatGPTImport::run(json);
    const double importMs = msSince(t0);
    if (!first || *first != conversations)
        return 1;
    t0 = std::chrono::steady_clock::now();
    const Result<int> again = ChatGPTImport::run(json);
    const double againMs = msSince(t0);
    if (!again || *again != conversations)
        return 1;

    // The floor: the same bytes into as many files, without and with a
    // flush to disk per file (the import's atomic writes flush each file).
    auto floor = [&](const QString& name, bool flush) {
        const QString floorDir = dir.path() + name;
        QDir().mkpath(floorDir);
        const auto t = std::chrono::steady_clock::now();
        QFile f(json);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        const qsizetype piece = bytes.size() / conversations;
        for (int i = 0; i < conversations; ++i) {
            QFile o(floorDir + QStringLiteral("/%1.json").arg(i));
            o.open(QIODevice::WriteOnly);
            o.write(bytes.constData() + qsizetype(i) * piece,
                    i == conversations - 1 ? bytes.size() - qsizetype(i) * piece : piece);
            o.flush();
            if (flush)
                ::fdatasync(o.handle());
        }
        return msSince(t);
    };
    const double floorMs = floor(QStringLiteral("/floor"), false);
    const double flushedMs = floor(QStringLiteral("/flushed"), true);
    std::printf(
        "import of the JSON: %.0f ms (%.0f MB/s); anchor, read + write the bytes into %d files: %.0f ms; ratio %.2f\n",
        importMs, jsonSize / 1e3 / importMs, conversations, floorMs, importMs / floorMs);
    std::printf("anchor with a flush to disk per file, one thread: %.0f ms; ratio %.2f\n", flushedMs,
                importMs / flushedMs);
    std::printf("repeated import, nothing written: %.0f ms; ratio to the first %.2f\n", againMs, againMs / importMs);
    return 0;
}
