// SPDX-License-Identifier: GPL-3.0-or-later
//
// The system's own files against a full disk and against a kill in the
// middle of a write.
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "FullDisk.h"
#include "Sandbox.h"
#include "store/OrgFile.h"
#include "store/Rescan.h"
#include "store/Store.h"
#include "base/FileIO.h"
#include "catalogue/Paths.h"
#include "launch/LaunchFile.h"
#include "launch/LaunchRecord.h"
#include "launch/ReferenceDate.h"
#include "settings/Settings.h"
#include "smart/SmartRunner.h"
#include "smart/SmartSession.h"
#include "usage/ClaudeLimits.h"
#include "vault/VaultStorage.h"

namespace {

// Pairs two writes of the same files for one of the program's writers. The full-disk test runs
// every `first` while there is room, remembers the bytes of `files`, fills the disk, and then runs
// every `second`, which must report failure and leave those bytes as they were. Keeping each
// writer in this form lets one loop check them all the same way.
struct Writer
{
    const char* name;
    std::function<bool()> first;  // with room on the disk: must succeed
    std::function<bool()> second; // on the full disk: true when it says it wrote
    QStringList files;            // what `second` would replace
};

QString statusLine(int percent)
{
    return QStringLiteral("{\"rate_limits\":{\"five_hour\":{\"used_percentage\":%1}}}").arg(percent);
}

// The capture mode as the Claude tool runs it: a process of its own.
bool captureByProgram(const QString& file, int percent)
{
    QProcess p;
    p.setEnvironment(Sandbox::current().environment());
    p.start(QStringLiteral(QV_PROGRAM), {QStringLiteral("--claude-limites"), file});
    if (!p.waitForStarted())
        return false;
    p.write(statusLine(percent).toUtf8());
    // The status line goes in on standard input. Closing the channel marks its end; a child that
    // reads up to the end would otherwise keep waiting.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

LaunchRecord launch(const QString& name)
{
    // Only the name varies between calls, so two records differ in nothing but what the test
    // passes in.
    LaunchRecord r;
    r.id = QStringLiteral("pending:0F8FAD5B-D9CB-469F-A165-70867728950E");
    r.name = name;
    r.cwd = QStringLiteral("/home/u/quorvantel/demo");
    r.source = Source::claude;
    r.started = ReferenceDate::fromSeconds(0.5);
    return r;
}

SmartSession smart(const QString& name)
{
    SmartSession s;
    // The id is also the file name: both tests look for this value with ".json" after it in
    // SmartRunner's folder.
    s.id = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    s.name = name;
    s.cwd = QStringLiteral("/home/u/quorvantel/app");
    return s;
}

QList<VaultItem> vaultItems(const QString& title)
{
    VaultItem note(VaultItem::Kind::note);
    note.title = title;
    note.notes = QString(2000, u's');
    return {note};
}

} // namespace

TEST(OwnFiles, OnAFullDiskEachKeepsItsOldContentAndTheWriterSaysSo)
{
    Paths::resetForTesting();
    // Set up around the support folder before anything is written there, and still with room, so
    // that the first round of writes can succeed.
    FullDisk disk(Paths::support());
    const QString settingsFile = disk.folder() + QLatin1String("/config/settings.json");
    const VaultStorage vault(disk.folder() + QLatin1String("/vault"), 1000, 1000);
    // Filled by the vault's `first` and dereferenced by its `second`. The ASSERT on `first` ends
    // the test if the vault could not be made, so the empty optional is never dereferenced.
    std::optional<VaultSession> vaultSession;
    // Kept in a variable because the end of the test compares what the vault opens with to this
    // very list.
    const QList<VaultItem> oldItems = vaultItems(QStringLiteral("uno"));
    bool orgDamaged = false;
    // Far longer than the "uno" of the first round, so a file that was replaced or cut short
    // cannot match its old bytes.
    const QString big(4000, u'n');

    const Writer writers[] = {
        {"ajustes",
         [&] { return Settings(settingsFile).setText(SettingKey::appearance, QStringLiteral("dark")); },
         [&] { return Settings(settingsFile).setText(SettingKey::newSessionBase, big); },
         {settingsFile}},
        {"organización",
         [&] {
             return OrgFile::save(Paths::orgFile(), {{QStringLiteral("s1"), Org{QStringLiteral("uno")}}}, orgDamaged)
                 .ok();
         },
         [&] {
             return OrgFile::save(Paths::orgFile(), {{QStringLiteral("s1"), Org{big}}}, orgDamaged).ok();
         },
         {Paths::orgFile()}},
        {"lanzadas",
         [&] { return LaunchFile::save({launch(QStringLiteral("uno"))}).ok(); },
         [&] { return LaunchFile::save({launch(big)}).ok(); },
         {LaunchFile::path()}},
        {"caché",
         [&] { return FileIO::saveAtomically(Paths::cacheFile(), "{\"antigua\":{}}").ok(); },
         [&] { return Rescan::run({}, {}).cacheWritten; },
         {Paths::cacheFile()}},
        {"inteligente",
         [&] { return SmartRunner(smart(QStringLiteral("uno"))).save(); },
         [&] { return SmartRunner(smart(big)).save(); },
         {SmartRunner::folder() + QLatin1String("/3F2504E0-4F89-11D3-9A0C-0305E82C3301.json")}},
        {"límites de Claude",
         [&] { return ClaudeLimits::store(statusLine(10).toUtf8(), ClaudeLimits::captureFile()).ok(); },
         [&] {
             // A real full disk is full for the program too; the injected
             // one lives in this process only.
             if (disk.real())
                 return captureByProgram(ClaudeLimits::captureFile(), 20);
             return ClaudeLimits::store(statusLine(20).toUtf8(), ClaudeLimits::captureFile()).ok();
         },
         {ClaudeLimits::captureFile()}},
        {"bóveda",
         [&] {
             // The vault is created empty and then saved in the same session. After these two
             // writes the loop below expects both the vault file and its backup to hold data.
             auto created = vault.create(QStringLiteral("clave"), {});
             if (!created)
                 return false;
             vaultSession = std::move(created).value();
             return bool(vault.save(oldItems, *vaultSession));
         },
         [&] { return bool(vault.save(vaultItems(big), *vaultSession)); },
         {vault.vaultPath(), vault.backupPath()}},
    };

    QHash<QString, QByteArray> before;
    for (const Writer& w : writers) {
        ASSERT_TRUE(w.first()) << w.name;
        for (const QString& file : w.files) {
            // An empty or missing file would also be "unchanged" later on and make the comparison
            // pass without proving anything.
            ASSERT_TRUE(QFileInfo(file).size() > 0) << qPrintable(file);
            before.insert(file, readFile(file));
        }
    }
    // Filled only after every first write is done and its bytes are remembered.
    disk.fill();
    for (const Writer& w : writers) {
        // An EXPECT and not an ASSERT, so one writer that fails the check does not hide the
        // others.
        EXPECT_FALSE(w.second()) << w.name;
        for (const QString& file : w.files) {
            // For the vault this covers the backup as well: a save that fails must not have
            // replaced either file.
            EXPECT_EQ(readFile(file), before.value(file)) << w.name << ": " << qPrintable(file);
            const QFileInfo info(file);
            // Six question marks stand for the six characters added to a temporary's name, as in
            // "settings.json.Ab12Cd".
            EXPECT_TRUE(info.dir().entryList({info.fileName() + QLatin1String(".??????")}, QDir::Files).isEmpty())
                << w.name << ": a temporary file was left";
        }
    }
    // Room comes back before the vault is opened again.
    disk.makeRoom();
    // With room again, the vault's old content still opens.
    const auto opened = vault.unlock(QStringLiteral("clave"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value().items, oldItems);
}

TEST(OwnFiles, TemporariesLeftByAKillGoAtTheNextStart)
{
    Paths::resetForTesting();
    const QString support = Paths::support();
    const QString smartFile = SmartRunner::folder() + QLatin1String("/3F2504E0-4F89-11D3-9A0C-0305E82C3301.json");
    // Each name is one of the program's own files followed by a dot and six letters or digits.
    const QStringList stale = {
        Paths::orgFile() + QLatin1String(".Ab12Cd"), Paths::cacheFile() + QLatin1String(".zZ9yYx"),
        LaunchFile::path() + QLatin1String(".q1w2e3"), ClaudeLimits::captureFile() + QLatin1String(".R4t5Y6"),
        smartFile + QLatin1String(".AbCdEf")};
    // Near misses that must survive: an own file with a longer suffix, and six-character suffixes
    // on names that are not the program's own, in the support folder, the archive and the smart
    // sessions' folder. The suffix alone is therefore not enough to delete a file.
    const QStringList kept = {Paths::orgFile() + QLatin1String(".ilegible-20260101-120000"),
                              support + QLatin1String("/notas.json.Ab12Cd"),
                              Paths::archive() + QLatin1String("/claude/p/x.jsonl.AbCdEf"),
                              SmartRunner::folder() + QLatin1String("/notas.txt.AbCdEf")};
    for (const QString& file : stale + kept)
        ASSERT_TRUE(writeFile(file, "{"));
    {
        // Making the Store is the "next start". The checks follow with no event loop in between,
        // so the clean-up has to be finished when the constructor returns.
        Store store;
        for (const QString& file : stale)
            EXPECT_FALSE(QFile::exists(file)) << qPrintable(file);
        for (const QString& file : kept)
            EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);
    }
}
