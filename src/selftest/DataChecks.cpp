// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataChecks.h"

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
#include <QtEndian>

#include "base/FileIO.h"
#include "base/Spawn.h"
#include "catalogue/ChatGPTImport.h"
#include "catalogue/DemoData.h"
#include "catalogue/Paths.h"
#include "catalogue/Scanner.h"
#include "catalogue/Unzip.h"
#include "selftest/SelfTestRun.h"

namespace {

// A ChatGPT export of one conversation whose two messages name each other
// as parent.
const char* const cycleExport =
    R"([{"conversation_id":"ciclo-1","title":"c","mapping":{"a":{"id":"a","parent":"b","message":{"author":{"role":"user"},"content":{"content_type":"text","parts":["hola"]},"metadata":{}}},"b":{"id":"b","parent":"a","message":{"author":{"role":"assistant"},"content":{"content_type":"text","parts":["adios"]},"metadata":{}}}},"current_node":"a"}])";

const char* const normalExport =
    R"([{"conversation_id":"ok-1","title":"ok","mapping":{"a":{"id":"a","parent":null,"message":{"author":{"role":"user"},"content":{"content_type":"text","parts":["hola"]},"metadata":{}}}},"current_node":"a"}])";

// "PK", 40 zero bytes and an end-of-central-directory record whose
// directory lies far beyond the end of the file.
QByteArray manipulatedZip()
{
    QByteArray bytes("PK");
    bytes.append(40, '\0');
    auto u16 = [&bytes](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    };
    auto u32 = [&bytes](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    };
    u32(0x06054b50);
    u16(0);
    u16(0);
    u16(1);
    u16(1);
    u32(46);
    u32(999999);
    u16(0);
    return bytes;
}

void zip(const QString& archive, const QString& file)
{
    Spawn::Options options;
    // QUORVANTEL_SELFTEST_ZIP names another zip program (tests point it at
    // one that cannot run).
    const QString other = qEnvironmentVariable("QUORVANTEL_SELFTEST_ZIP");
    options.program = other.isEmpty() ? QStringLiteral("/usr/bin/zip") : other;
    options.arguments = {QStringLiteral("-q"), QStringLiteral("-9"), QStringLiteral("-j"), archive, file};
    options.timeoutMs = 300000;
    (void)Spawn::run(options);
}

// The example files among the conversation files found.
QList<FileRef> exampleFiles()
{
    QList<FileRef> found;
    for (const FileRef& ref : Scanner::allFiles()) {
        if (QFileInfo(ref.path).fileName().contains(QLatin1String("demo")))
            found.append(ref);
    }
    return found;
}

std::optional<SessionInfo> readExample(const FileRef& ref)
{
    switch (ref.source) {
    case Source::claude:
        return Scanner::scanClaude(ref.path, ref.projectDir);
    case Source::codex:
        return Scanner::scanCodex(ref.path);
    case Source::chatgpt:
        return Scanner::scanChatGPT(ref.path);
    }
    return std::nullopt;
}

QString sourceLabel(Source source)
{
    switch (source) {
    case Source::claude:
        return QStringLiteral("Claude: ");
    case Source::codex:
        return QStringLiteral("Codex: ");
    case Source::chatgpt:
        return QStringLiteral("ChatGPT: ");
    }
    return {};
}

} // namespace

void DataChecks::dataFolderAndExamples(const SelfTestRun& run)
{
    Paths::ensure();
    {
        struct stat st;
        const int mode =
            ::stat(QFile::encodeName(Paths::support()).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        run.check(QStringLiteral("datos: la carpeta de respaldos es solo del usuario (0700)"), mode == 0700,
                  QString::number(mode, 8));
    }

    DemoData::install();
    {
        QList<SessionInfo> sessions;
        for (const FileRef& ref : exampleFiles()) {
            if (std::optional<SessionInfo> info = readExample(ref))
                sessions.append(*info);
        }
        QSet<Source> sources;
        bool everyHasBoth = true;
        QStringList titles;
        for (const SessionInfo& info : sessions) {
            sources.insert(info.source);
            everyHasBoth = everyHasBoth && info.userCount >= 1 && info.assistantCount >= 1;
            titles.append(sourceLabel(info.source) + info.displayTitle());
        }
        const QSet<Source> all = {Source::claude, Source::codex, Source::chatgpt};
        run.check(QStringLiteral("ejemplos: se leen las tres sesiones de ejemplo"),
                  sessions.size() == 3 && sources == all && everyHasBoth, titles.join(QStringLiteral(" | ")));
    }

    DemoData::remove();
    run.check(QStringLiteral("ejemplos: se borran por completo"), !DemoData::isInstalled() && exampleFiles().isEmpty());
}

void DataChecks::chatGPTImport(SelfTestRun& run)
{
    run.import = SelfTestRun::tempPath(QStringLiteral("quorvantel-imp-"));
    const QString& folder = run.import;
    SelfTestRun::makeFolder(folder);

    {
        bool ok = false;
        const QJsonDocument parsed = QJsonDocument::fromJson(cycleExport);
        if (parsed.isArray() && !parsed.array().isEmpty() && parsed.array().first().isObject()) {
            const QString file = folder + QStringLiteral("/ciclo.json");
            const QByteArray one = QJsonDocument(parsed.array().first().toObject()).toJson(QJsonDocument::Compact);
            if (FileIO::saveAtomically(file, one).ok()) {
                QElapsedTimer timer;
                timer.start();
                const std::optional<SessionInfo> info = Scanner::scanChatGPT(file);
                ok = timer.elapsed() < 2000 && info && info->userCount == 1 && info->assistantCount == 1;
            }
        }
        run.check(QStringLiteral("importación: un ciclo en la conversación no la cuelga"), ok);
    }
    {
        const QString file = folder + QStringLiteral("/mala.zip");
        bool ok = false;
        if (FileIO::saveAtomically(file, manipulatedZip()).ok())
            ok = !ChatGPTImport::run(file).ok();
        run.check(QStringLiteral("importación: un zip manipulado da error en vez de cerrar la app"), ok);
    }

    const QString conversations = folder + QStringLiteral("/conversations.json");
    {
        const QString bomb = folder + QStringLiteral("/bomba.zip");
        (void)FileIO::saveAtomically(conversations, QByteArray(40000000, '\0'));
        zip(bomb, conversations);
        const QFileInfo info(bomb);
        const qint64 zipSize = info.exists() ? info.size() : 0;
        const qint64 previous = Unzip::maxEntrySize.exchange(5000000);
        const Unzip::Outcome outcome = Unzip::extract(
            bomb, [](const QString&) { return true; }, folder + QStringLiteral("/salida"));
        Unzip::maxEntrySize = previous;
        run.check(QStringLiteral("importación: una bomba zip se detiene por tamaño"),
                  // Without a bomb there is nothing to stop: extracting a missing
                  // file fails as well, so the bomb must have been made.
                  zipSize > 0 && !outcome.ok() && zipSize < 200000
                      && !SelfTestRun::exists(folder + QStringLiteral("/salida/conversations.json")),
                  QStringLiteral("zip de ") + QString::number(zipSize / 1024) + QStringLiteral(" KB → tope de 5 MB"));
    }
    {
        const QString good = folder + QStringLiteral("/buena.zip");
        (void)FileIO::saveAtomically(conversations, QByteArray(normalExport));
        zip(good, conversations);
        const Result<int> imported = ChatGPTImport::run(good);
        run.check(QStringLiteral("importación: un zip normal se importa"), imported.ok() && imported.value() == 1);
    }
}
