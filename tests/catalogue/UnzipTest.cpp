// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "Sandbox.h"
#include "ZipBuilder.h"
#include "catalogue/Unzip.h"

using ZipBuilder::build;
using ZipBuilder::deflated;
using ZipBuilder::Entry;
using ZipBuilder::Options;
using Fault = Unzip::Fault;
// Path relative to the target folder -> content; std types print readably.
using Files = std::map<std::string, std::string>;

namespace {

// The archives written by these tests and the folders they are extracted to lie below this folder.
// Fixed names such as in.zip and out are used again and again within one test, so code that reuses
// them has to allow for leftovers.
QString root()
{
    return Sandbox::current().root();
}

// Every file under `folder`, by path relative to it.
Files filesIn(const QString& folder)
{
    // Stays empty both for a missing folder and for one without files. Being a sorted map, it
    // makes comparisons independent of the order in which the iterator finds the files.
    Files files;
    // The filter lists files but no folders, so an extracted folder entry adds nothing to the
    // result. Without QDir::Hidden, a file whose name starts with a dot would be written yet go
    // unnoticed here.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path).toStdString()] = readFile(path).toStdString();
    }
    return files;
}

// What one run reported and what it left on disk. folderMade is kept apart because an empty files
// map cannot tell a missing target folder from an empty one.
struct Extraction
{
    Unzip::Outcome outcome;
    Files files;
    bool folderMade = false;
};

// Stores the bytes as in.zip, extracts them to a fresh out folder and reads the result back from
// disk. The filter decides by entry name, and the default accepts each one. The test that
// truncates the archive during a run relies on the name in.zip.
Extraction extract(
    const QByteArray& zip, const Unzip::EntryFilter& filter = [](const QString&) { return true; })
{
    const QString in = root() + QLatin1String("/in.zip");
    const QString out = root() + QLatin1String("/out");
    // Must come before the extraction: the table test calls this once per row, and files from an
    // earlier row would otherwise show up in the next one's result and make folderMade true.
    QDir(out).removeRecursively();
    EXPECT_TRUE(writeFile(in, zip));
    Extraction r;
    r.outcome = Unzip::extract(in, filter, out);
    r.folderMade = QFileInfo::exists(out);
    r.files = filesIn(out);
    return r;
}

// Sets a bound for one test and puts the default back afterwards.
struct Bounds
{
    // The limits are shared by the whole process rather than passed to Unzip::extract, so they
    // have to be set before the call and stay in force until it returns.
    Bounds(qint64 entry, qint64 total)
    {
        Unzip::maxEntrySize = entry;
        Unzip::maxTotalSize = total;
    }
    // Writes fixed numbers instead of the values found by the constructor, so nested Bounds would
    // not bring back the outer limits. The same two numbers are the defaults in the table test's
    // Case and must change together with them.
    ~Bounds()
    {
        Unzip::maxEntrySize = 1'500'000'000;
        Unzip::maxTotalSize = 3'000'000'000;
    }
};

// Overwrites exactly `width` bytes in little-endian order, so the length of the archive and the
// position of later records stay as they were. For example, 5000 (0x1388) with width 4 becomes 88
// 13 00 00.
void patch(QByteArray& bytes, qsizetype at, quint64 value, int width)
{
    QByteArray field;
    ZipBuilder::put(field, value, width);
    bytes.replace(at, width, field);
}

// Takes the archive by value, so a table row can damage the result of build() inside its
// initialiser and get the changed copy back.
QByteArray patched(QByteArray bytes, const std::function<void(QByteArray&)>& change)
{
    change(bytes);
    return bytes;
}

// Offset of the end record of a ZIP without comment or trailer.
qsizetype endRecord(const QByteArray& zip)
{
    // The fixed part of the end record is 22 bytes: signature 4, disk numbers 2 + 2, entry counts
    // 2 + 2, directory size 4, directory offset 4 and comment length 2. The tests therefore patch
    // the total count at +10 and the directory offset at +16. A comment or trailer would shift the
    // result.
    return zip.size() - 22;
}

// Name and body are 5 bytes each, and the tests count on that: a bound of 5 just admits this
// entry, and its local header, name and body fill 30 + 5 + 5 = 40 bytes.
const Entry kA{"a.txt", "alpha"};

// One extra-field block: id, data size and data.
QByteArray extraBlock(quint16 id, const QByteArray& data)
{
    // The declared size matches the data, so a test cuts the finished block to get a mismatch:
    // five data bytes make a block of 9, and left(6) keeps 2 of the 5 bytes it declares.
    QByteArray block;
    ZipBuilder::put(block, id, 2);
    ZipBuilder::put(block, quint64(data.size()), 2);
    return block + data;
}

// The central header stands in the end record's comment, the last bytes of
// the file, and its fixed part runs past the end.
QByteArray centralCutOff()
{
    // The local part of this archive is 40 bytes, so the new end record starts at 40 and its
    // comment at 62.
    const QByteArray whole = build({kA});
    const qsizetype cd = ZipBuilder::centralDirectory(whole);
    QByteArray z = whole.left(cd);
    ZipBuilder::put(z, 0x06054b50, 4);
    ZipBuilder::put(z, 0, 4);
    ZipBuilder::put(z, 1, 2);
    ZipBuilder::put(z, 1, 2);
    ZipBuilder::put(z, 0, 4);
    // The directory offset skips the 22-byte end record and points into its comment, here at 40 +
    // 22 = 62.
    ZipBuilder::put(z, quint64(cd) + 22, 4);
    ZipBuilder::put(z, 40, 2);
    // A central header has 46 fixed bytes, but only 40 are copied. The file ends at 62 + 40 = 102
    // while the header would need to reach 108. The comment length above has to equal this 40, so
    // that the end record itself is consistent.
    z.append(whole.mid(cd, 40));
    return z;
}
// The folder in the name makes the extraction create a subfolder as well as a file.
const Entry kB{"dir/b.txt", "beta"};

} // namespace

// Runs each row through extract() under its own limits and compares fault and files. Several rows
// come in pairs around a limit: the end record is 22 bytes, so a trailer of 65,535 bytes puts it
// 65,557 bytes before the end of the file, where it is still found, and one more byte puts it out
// of reach.
TEST(Unzip, ArchivesAndTheirFaults)
{
    // Exactly as long as the bound of the rows that use it. Inflating it alone just fits, while
    // the extra "x" gives 5,000,001 bytes and must fail although that entry declares only 100: the
    // limit applies to the real output too.
    const QByteArray zeros(5'000'000, '\0');
    struct Case
    {
        const char* what;
        QByteArray zip;
        Fault fault;
        // The files expected on disk, also after a fault. With 1,000,000 declared entries but one
        // real one, for instance, the count is accepted, a.txt is written, and the run then fails
        // for want of a second header.
        Files files;
        // Rows are filled by position, so one that sets a bound must also give its files, if only
        // as {}. Declared and compressed sizes are bounded separately: "alpha" with a declared
        // size of 6 fails at a bound of 5, and with a declared size of 1 it fails at 4 because its
        // 5 stored bytes are too many.
        qint64 entryBound = 1'500'000'000;
        qint64 totalBound = 3'000'000'000;
    } cases[] = {
        {"plain stored and deflated entries",
         build({kA, deflated("dir/b.txt", "beta beta beta")}),
         Fault::None,
         {{"a.txt", "alpha"}, {"dir/b.txt", "beta beta beta"}}},
        {"comment of 65,535 bytes", build({kA}, Options{QByteArray(65535, 'c')}), Fault::None, {{"a.txt", "alpha"}}},
        {"end record exactly at the far end of the search",
         build({kA}, Options{{}, false, {}, QByteArray(65535, 't')}),
         Fault::None,
         {{"a.txt", "alpha"}}},
        {"end record one byte beyond the search",
         build({kA}, Options{{}, false, {}, QByteArray(65536, 't')}),
         Fault::Bad,
         {}},
        {"21 bytes", QByteArray(21, '\0'), Fault::Bad, {}},
        {"no ZIP at all", QByteArray(4096, 'x'), Fault::Bad, {}},
        {"ZIP64 end record and locator",
         build({kA, kB}, Options{{}, true}),
         Fault::None,
         {{"a.txt", "alpha"}, {"dir/b.txt", "beta"}}},
        {"ZIP64 end record with a damaged signature",
         patched(build({kA}, Options{{}, true}), [](QByteArray& z) { z[z.indexOf("PK\x06\x06") + 3] = 'X'; }),
         Fault::Bad,
         {}},
        {"ZIP64 locator pointing outside the file",
         patched(build({kA}, Options{{}, true}),
                 [](QByteArray& z) { patch(z, z.indexOf("PK\x06\x07") + 8, ~0ULL, 8); }),
         Fault::Bad,
         {}},
        {"ZIP64 records beside a real 32-bit offset",
         patched(build({kA}, Options{{}, true}),
                 [](QByteArray& z) {
                     // build() has put 0xFFFF in both counts and 0xFFFFFFFF in size and offset.
                     // This replaces the total count alone; the count at +8 and the size at +12
                     // keep their markers.
                     patch(z, endRecord(z) + 10, 1, 2);
                     // With the true offset in place, 40 for this archive, the end record is
                     // enough to find the directory despite the remaining markers.
                     patch(z, endRecord(z) + 16, quint64(ZipBuilder::centralDirectory(z)), 4);
                 }),
         Fault::None,
         {{"a.txt", "alpha"}}},
        {"ZIP64 count read beside a real 32-bit offset and a 16-bit count of 0xFFFF",
         patched(build({kA, kB}, Options{{}, true, {}, {}, true}),
                 [](QByteArray& z) { patch(z, endRecord(z) + 10, 0xFFFF, 2); }),
         Fault::None,
         {{"a.txt", "alpha"}, {"dir/b.txt", "beta"}}},
        {"ZIP64 record naming another central directory is ignored beside a real offset",
         patched(build({kA, kB}, Options{{}, true, {}, {}, true}),
                 [](QByteArray& z) { patch(z, z.indexOf("PK\x06\x06") + 48, 7, 8); }),
         Fault::None,
         {{"a.txt", "alpha"}, {"dir/b.txt", "beta"}}},
        {"ZIP64 record whose count disagrees is ignored beside a real offset",
         patched(build({kA, kB}, Options{{}, true, {}, {}, true}),
                 [](QByteArray& z) { patch(z, z.indexOf("PK\x06\x06") + 32, 900, 8); }),
         Fault::None,
         {{"a.txt", "alpha"}, {"dir/b.txt", "beta"}}},
        {"damaged ZIP64 record is ignored beside a real offset",
         patched(build({kA}, Options{{}, true, {}, {}, true}),
                 [](QByteArray& z) { z[z.indexOf("PK\x06\x06") + 3] = 'X'; }),
         Fault::None,
         {{"a.txt", "alpha"}}},
        {"sizes and offset from the ZIP64 extra block",
         build({Entry{"a.txt", "alpha", 0, {}, true}, Entry{"dir/b.txt", "beta", 0, {}, true}}),
         Fault::None,
         {{"a.txt", "alpha"}, {"dir/b.txt", "beta"}}},
        {"ZIP64 values in the order uncompressed, compressed, offset",
         build({kA, Entry{"s.bin", "0123456789", 0, 3, true}}),
         Fault::None,
         {{"a.txt", "alpha"}, {"s.bin", "0123456789"}}},
        {"ZIP64 block after another block",
         build({Entry{"a.txt", "alpha", 0, {}, true, {}, extraBlock(0x5455, "abcde")}}),
         Fault::None,
         {{"a.txt", "alpha"}}},
        {"another block running past the extra field is ignored",
         build({Entry{"a.txt", "alpha", 0, {}, false, {}, extraBlock(0x5455, "abcde").left(6)}}),
         Fault::None,
         {{"a.txt", "alpha"}}},
        {"ZIP64 extra block running past the extra field",
         patched(build({Entry{"a.txt", "alpha", 0, {}, true}}),
                 [](QByteArray& z) { patch(z, ZipBuilder::centralDirectory(z) + 46 + 5 + 2, 200, 2); }),
         Fault::Bad,
         {}},
        {"ZIP64 offset of 2^64-1", build({Entry{"a.txt", "alpha", 0, {}, true, ~0ULL}}), Fault::Bad, {}},
        {"names that could leave the folder are skipped",
         build({Entry{"a/../b.json", "1"}, Entry{"/etc/x.json", "2"}, Entry{"dir/", ""}, Entry{"notes..json", "3"},
                Entry{QByteArray("x\0y.json", 8), "4"}, Entry{"ok.json", "5"}}),
         Fault::None,
         {{"ok.json", "5"}}},
        {"invalid UTF-8 in a name becomes U+FFFD",
         build({Entry{"caf\xe9.txt", "6"}}),
         Fault::None,
         {{"caf\uFFFD.txt", "6"}}},
        {"method 12", build({Entry{"a.txt", "alpha", 12}}), Fault::Bad, {}},
        {"deflate beyond the bound despite a small declared size",
         build({Entry{"bomb.json", ZipBuilder::deflate(zeros + "x"), 8, 100}}),
         Fault::Bad,
         {},
         5'000'000},
        {"deflate output equal to the bound",
         build({deflated("full.bin", zeros)}),
         Fault::None,
         {{"full.bin", zeros.toStdString()}},
         5'000'000},
        {"declared size over the bound", build({Entry{"a.txt", "alpha", 0, 6}}), Fault::Bad, {}, 5},
        {"compressed size over the bound", build({Entry{"a.txt", "alpha", 0, 1}}), Fault::Bad, {}, 4},
        {"sizes equal to the bound", build({kA}), Fault::None, {{"a.txt", "alpha"}}, 5},
        {"stored entry written byte for byte whatever its declared size",
         build({Entry{"s.bin", "0123456789", 0, 3}}),
         Fault::None,
         {{"s.bin", "0123456789"}}},
        {"1,000,001 declared entries", build({kA}, Options{{}, true, 1'000'001}), Fault::Bad, {}},
        {"1,000,000 declared entries are read",
         build({kA}, Options{{}, true, 1'000'000}),
         Fault::Bad,
         {{"a.txt", "alpha"}}},
        {"0 declared entries", build({kA}, Options{{}, false, 0}), Fault::None, {}},
        {"empty archive", build({}), Fault::None, {}},
        {"central directory offset past the file",
         patched(build({kA}), [](QByteArray& z) { patch(z, endRecord(z) + 16, quint64(z.size()) + 1, 4); }),
         Fault::Bad,
         {}},
        {"central header cut off by the end of the file", centralCutOff(), Fault::Bad, {}},
        {"name running past the file",
         patched(build({kA}), [](QByteArray& z) { patch(z, ZipBuilder::centralDirectory(z) + 28, 0xFFFF, 2); }),
         Fault::Bad,
         {}},
        {"local header offset past the file",
         build({Entry{"a.txt", "alpha", 0, {}, false, 0x7FFFFFFF}}),
         Fault::Bad,
         {}},
        {"local header signature wrong", patched(build({kA}), [](QByteArray& z) { z[0] = 'X'; }), Fault::Bad, {}},
        {"local name length running past the file",
         patched(build({kA}), [](QByteArray& z) { patch(z, 26, 0xFFFF, 2); }),
         Fault::Bad,
         {}},
        {"compressed size running past the file",
         patched(build({kA}), [](QByteArray& z) { patch(z, ZipBuilder::centralDirectory(z) + 20, 5000, 4); }),
         Fault::Bad,
         {}},
        {"damaged deflate data", build({Entry{"a.txt", "\xff\xff\xff\xff", 8}}), Fault::Inflate, {}},
        {"truncated deflate stream",
         build({Entry{"a.txt", ZipBuilder::deflate(QByteArray(100000, 'q')).left(40), 8}}),
         Fault::Inflate,
         {}},
        {"a failed entry leaves the earlier one of its name whole",
         build({Entry{"a.txt", "first"}, Entry{"a.txt", "\xff\xff\xff\xff", 8}}),
         Fault::Inflate,
         {{"a.txt", "first"}}},
        {"same name twice: the later one remains",
         build({Entry{"a.txt", "first"}, Entry{"a.txt", "second"}}),
         Fault::None,
         {{"a.txt", "second"}}},
        {"entries sharing one body stop at the total bound",
         build({deflated("one.bin", QByteArray(3'000'000, '\0')), Entry{"two.bin", {}, 8, 0, false, 0}}),
         Fault::Bad,
         {{"one.bin", std::string(3'000'000, '\0')}},
         5'000'000,
         5'000'000},
        {"stored entries over the total bound",
         build({Entry{"a.txt", "123456"}, Entry{"b.txt", "654321"}}),
         Fault::Bad,
         {{"a.txt", "123456"}},
         100,
         10},
    };
    // The second entry of the shared-body case points at the first one's
    // local header, so its declared body is that of the first.
    {
        // Picks the last row but one by position, so a row added or moved at the end of the table
        // requires a new index here.
        QByteArray& z = cases[std::size(cases) - 2].zip;
        // Starting one byte past the first central header makes the search find the second.
        const qsizetype second = z.indexOf("PK\x01\x02", ZipBuilder::centralDirectory(z) + 1);
        const qsizetype firstSize = ZipBuilder::centralDirectory(z) + 20;
        // Copies compressed and uncompressed size, 4 bytes each at +20 and +24. Each entry now
        // yields 3,000,000 bytes, below the entry bound of 5,000,000, but together they come to
        // 6,000,000 and pass the total bound, so just one.bin remains.
        z.replace(second + 20, 8, z.mid(firstSize, 8));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives until the end of this iteration, so the limits are reset before the next row sets
        // its own.
        Bounds bounds(c.entryBound, c.totalBound);
        const Extraction r = extract(c.zip);
        EXPECT_EQ(r.outcome.fault, c.fault);
        // Checked after failures as well, since entries finished before the fault stay on disk:
        // two stored bodies of 6 bytes under a total bound of 10 leave the first file and not the
        // second.
        EXPECT_EQ(r.files, c.files);
        // Applies to the rows with an empty archive and with 0 declared entries. Failing rows make
        // no statement about the folder.
        if (c.files.empty() && c.fault == Fault::None) {
            EXPECT_FALSE(r.folderMade) << "an extraction that writes nothing makes no folder";
        }
    }
}

TEST(Unzip, FilterSeesStoredNamesAndRefusedEntriesAreNotRead)
{
    // The refused entry's deflate data is damaged: it must never be inflated.
    const QByteArray zip = build({Entry{"skip/me.bin", "\xff\xff\xff", 8}, kB, kA});
    // Records refused names too, so the list shows that the filter is asked about each entry, in
    // the order of the central directory.
    QStringList seen;
    const Extraction r = extract(zip, [&](const QString& name) {
        seen.append(name);
        return !name.startsWith(QLatin1String("skip/"));
    });
    // Had the refused body been inflated, the run would have ended in Fault::Inflate, as the
    // table's damaged deflate row does.
    EXPECT_TRUE(r.outcome.ok());
    EXPECT_EQ(seen, (QStringList{"skip/me.bin", "dir/b.txt", "a.txt"}));
    EXPECT_EQ(r.files, (Files{{"a.txt", "alpha"}, {"dir/b.txt", "beta"}}));
}

TEST(Unzip, DamagedHeaderOfARefusedEntryFailsTheExtraction)
{
    // The refused entry comes first, so its central header is the one that centralDirectory()
    // finds and the patch at +30, the extra field's length, hits.
    QByteArray zip = build({Entry{"refused.txt", "x"}, kA});
    // The first header's extra field claims more bytes than the file has.
    patch(zip, ZipBuilder::centralDirectory(zip) + 30, 0xFFFF, 2);
    const Extraction r = extract(zip, [](const QString& name) { return name != QLatin1String("refused.txt"); });
    EXPECT_EQ(r.outcome.fault, Fault::Bad);
    // a.txt is intact but comes later in the directory. The next header starts after the name and
    // extra field of the one before it, so a false length there leaves no way to reach it.
    EXPECT_TRUE(r.files.empty());
}

TEST(Unzip, SystemErrorsPassThrough)
{
    const QString missing = root() + QLatin1String("/missing.zip");
    // This test calls Unzip::extract directly because the extract() helper always uses its own
    // paths and clears the target, which would remove the obstacles set up below.
    const Unzip::Outcome none = Unzip::extract(
        missing, [](const QString&) { return true; }, root() + QLatin1String("/o"));
    EXPECT_EQ(none.fault, Fault::Read);
    EXPECT_FALSE(none.detail.isEmpty());

    // The target lies below a regular file, so its folder cannot be made.
    ASSERT_TRUE(writeFile(root() + QLatin1String("/in.zip"), build({kB})));
    ASSERT_TRUE(writeFile(root() + QLatin1String("/file"), "x"));
    const Unzip::Outcome folder = Unzip::extract(
        root() + QLatin1String("/in.zip"), [](const QString&) { return true; }, root() + QLatin1String("/file/out"));
    EXPECT_EQ(folder.fault, Fault::Folder);

    // An entry that would replace an existing folder cannot be written.
    ASSERT_TRUE(writeFile(root() + QLatin1String("/in.zip"), build({Entry{"dir", "x"}})));
    // The folder carries the same name as the entry, so the target folder itself is usable and the
    // failure arises only when the file is put in place.
    ASSERT_TRUE(QDir().mkpath(root() + QLatin1String("/out2/dir")));
    const Unzip::Outcome write = Unzip::extract(
        root() + QLatin1String("/in.zip"), [](const QString&) { return true; }, root() + QLatin1String("/out2"));
    EXPECT_EQ(write.fault, Fault::Write);

    // A named pipe in the ZIP file's place is refused instead of waited on.
    const QString pipe = root() + QLatin1String("/pipe.zip");
    // mkfifo fails if the name already exists, so a leftover pipe has to go first.
    QFile::remove(pipe);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A plain blocking open of a pipe for reading waits for a writer, and none ever comes here. A
    // regression would therefore show as a hanging test rather than a failed check.
    const Unzip::Outcome fifo = Unzip::extract(
        pipe, [](const QString&) { return true; }, root() + QLatin1String("/o3"));
    EXPECT_EQ(fifo.fault, Fault::Read);
    // The source has to be refused before the target folder is created.
    EXPECT_FALSE(QFileInfo::exists(root() + QLatin1String("/o3")));
}

TEST(Unzip, ArchiveCutShortWhileItIsReadFailsInsteadOfEndingTheProcess)
{
    // Another program empties the ZIP as soon as its first entry is seen:
    // the mapped pages it no longer has read as zeros, the entry's checksum
    // or the next header fails, and the process lives on.
    const QByteArray big(300'000, 'x');
    // Must name the same file that extract() writes, as the filter below truncates it by path.
    const QString in = root() + QLatin1String("/in.zip");
    const Extraction r = extract(build({Entry{"a.txt", big}, Entry{"b.txt", big}}), [&](const QString&) {
        // The filter runs in the middle of the extraction, after the entry's name was read, which
        // makes it the place to change the file under the reader. Truncating again on a later call
        // does no harm.
        EXPECT_EQ(::truncate(QFile::encodeName(in).constData(), 0), 0);
        return true;
    });
    EXPECT_EQ(r.outcome.fault, Fault::Bad);
    // Nothing is claimed about a.txt, the entry being handled when the file shrinks; b.txt must
    // not appear.
    EXPECT_EQ(r.files.count("b.txt"), 0u);

    // The next archive reads as ever.
    EXPECT_EQ(extract(build({kA})).files, (Files{{"a.txt", "alpha"}}));
}

TEST(Unzip, ReadsArchivesMadeByInfoZip)
{
    // Made with Info-ZIP 3.0: `zip -r`, and `zip -fz -r`, whose local headers
    // carry ZIP64 extra fields of their own; both hold a folder entry.
    for (const char* name : {"infozip.zip", "infozip64.zip"}) {
        SCOPED_TRACE(name);
        // Each archive gets its own target, so files from the first cannot satisfy the checks for
        // the second.
        const QString out = root() + QLatin1String("/out-") + QLatin1String(name);
        const Unzip::Outcome r = Unzip::extract(
            QStringLiteral(QV_TEST_DATA "/catalogue/chatgpt/") + QLatin1String(name),
            [](const QString&) { return true; }, out);
        ASSERT_TRUE(r.ok()) << qPrintable(r.detail);
        const Files files = filesIn(out);
        // The folder entry is not counted, as filesIn() lists files alone. The test stops here on
        // a wrong count because at() below throws for a missing name.
        ASSERT_EQ(files.size(), 3u);
        EXPECT_EQ(files.at("export/notes.txt"), "stored as it is\n");
        EXPECT_EQ(files.at("export/big.txt").size(), 200000u);
        EXPECT_EQ(files.at("export/big.txt").substr(0, 14), "line 0\nline 1\n");
        // An entry without content still has to produce a file.
        EXPECT_EQ(files.at("empty.txt"), "");
    }
}

TEST(Unzip, MoreThan65535EntriesAreAllRead)
{
    // As Info-ZIP and Python write such an archive under 4 GiB: 0xFFFF in the
    // 16-bit count, a ZIP64 end record with the real count, and the real
    // 32-bit offset. Every entry reaches the filter, in order; the last one
    // is extracted.
    constexpr int kEntries = 100'000;
    QList<Entry> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        entries.append(Entry{"f/" + QByteArray::number(i) + ".txt", QByteArray::number(i)});
    // The last option keeps the real size and offset in the end record. As 100,000 exceeds 0xFFFF,
    // build() still writes 0xFFFF as the 16-bit count.
    const QByteArray zip = build(entries, Options{{}, true, {}, {}, true});
    QByteArray realOffset;
    ZipBuilder::put(realOffset, quint64(ZipBuilder::centralDirectory(zip)), 4);
    // This and the next check make sure that the archive really has the intended form; otherwise
    // the test could pass without exercising the ZIP64 count.
    ASSERT_EQ(zip.mid(endRecord(zip) + 10, 2), QByteArray("\xff\xff"));
    ASSERT_EQ(zip.mid(endRecord(zip) + 16, 4), realOffset);
    int seen = 0;
    bool inOrder = true;
    const Extraction r = extract(zip, [&](const QString& name) {
        // `seen` is still the index of the current entry here, as it is raised afterwards. Once
        // false, inOrder stays false.
        inOrder = inOrder && name == QStringLiteral("f/%1.txt").arg(seen);
        ++seen;
        // True only for the last entry, number 99999, which spares the test from writing 100,000
        // files. A reader that stopped at 65,535 entries would extract nothing.
        return seen == kEntries;
    });
    EXPECT_TRUE(r.outcome.ok());
    EXPECT_EQ(seen, kEntries);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(r.files, (Files{{"f/99999.txt", "99999"}}));
}
