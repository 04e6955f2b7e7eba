// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include "Sandbox.h"
#include "ZipBuilder.h"
#include "catalogue/ChatGPTImport.h"
#include "catalogue/Paths.h"

namespace {

// Expected texts are compared in full, so these two constants have to match the import's messages
// character for character. This one is expected when a .zip path can't be read as an archive:
// missing, a named pipe, cut short, not a ZIP, or with broken compressed data.
const QString kZipFailure =
    QStringLiteral("No se pudo abrir el .zip. Descomprímelo y elige el archivo conversations.json.");
// Expected for a JSON path that is missing, malformed or holds nothing importable, and also for a
// ZIP that opens correctly but has no conversations entry.
const QString kNoConversations = QStringLiteral(
    "No encontré conversaciones. Asegúrate de elegir la exportación de ChatGPT (el .zip o conversations.json).");

QString root()
{
    return Sandbox::current().root();
}

// QV_TEST_DATA has to expand to a string literal, because it is joined to its neighbour at compile
// time inside QStringLiteral.
QString fixture(const char* name)
{
    return QStringLiteral(QV_TEST_DATA "/catalogue/chatgpt/") + QLatin1String(name);
}

// Tests delete this folder recursively, so Paths::archive() has to resolve inside the sandbox
// while they run.
QString chatgptFolder()
{
    return Paths::archive() + QLatin1String("/chatgpt");
}

// File name -> content of every file in the archive's chatgpt folder.
std::map<std::string, std::string> archived()
{
    // A folder that doesn't exist lists as empty, so a failed import that never created it
    // compares equal to an empty map. Hidden files are listed too, so a dot-named leftover would
    // appear as an extra key and fail the comparison.
    std::map<std::string, std::string> files;
    const QDir dir(chatgptFolder());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        files[name.toStdString()] = readFile(dir.filePath(name)).toStdString();
    return files;
}

// Inode and modification time in nanoseconds of every archived file: an
// atomic rewrite changes both.
std::map<std::string, std::pair<ino_t, long long>> stamps()
{
    std::map<std::string, std::pair<ino_t, long long>> out;
    const QDir dir(chatgptFolder());
    for (const QString& name : dir.entryList(QDir::Files)) {
        // The struct keyword is required because the function stat hides the type of the same
        // name. The braces zero every field before the call.
        struct stat st
        {
        };
        ::stat(QFile::encodeName(dir.filePath(name)).constData(), &st);
        // The LL factor makes the sum 64-bit: present-day seconds of about 1.7e9 become about
        // 1.7e18 nanoseconds, below the limit of about 9.2e18.
        out[name.toStdString()] = {st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
    }
    return out;
}

// The system's temporary folder is the sandbox's, so leftovers are seen.
QString useOwnTemporaryFolder()
{
    // Has to run before the import under test, since Qt looks up TMPDIR when asked for the
    // temporary path. The variable is set for the whole process, not just for the caller, and the
    // folder is created first so that temporary files can be made in it.
    const QString tmp = root() + QLatin1String("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    return tmp;
}

// The pattern has to match the prefix the import gives its working folders. If that prefix
// changed, the list would be empty whatever was left behind and the checks built on it would prove
// nothing.
QStringList importFolders(const QString& tmp)
{
    return QDir(tmp).entryList({QStringLiteral("chatgpt-import-*")}, QDir::AllEntries | QDir::Hidden);
}

QString write(const QString& name, const QByteArray& content)
{
    const QString path = root() + QLatin1String("/in/") + name;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't be
    // used in a function that returns a QString. After a failure the path is still returned and
    // the test goes on.
    EXPECT_TRUE(writeFile(path, content));
    return path;
}

// `text` in a wider encoding, with its byte-order mark in front when asked.
QByteArray encoded(const QString& text, QStringConverter::Encoding encoding, const QByteArray& mark = {})
{
    // QStringEncoder writes no byte-order mark unless asked through a flag, so the mark is
    // prepended by hand. That lets the same text be tested with and without one.
    QStringEncoder encoder(encoding);
    return mark + QByteArray(encoder(text));
}

// Folds both outcomes into one string so that a table needs a single expected column: a success
// with 2 conversations gives "2", a failure gives the error text. A mismatch then prints the
// actual message.
std::string result(const Result<int>& r)
{
    return r ? std::to_string(*r) : r.error().toStdString();
}

} // namespace

TEST(ChatGPTImport, JsonExports)
{
    using Files = std::map<std::string, std::string>;
    // Two of the six elements count. The first is named by its id, with the slash turned into an
    // underscore. In the second conversation_id wins over id, and a null mapping is enough. The
    // third has no mapping; the fourth has a numeric conversation_id, which does not fall back to
    // id; the fifth has no id; the sixth has an array as id.
    const QByteArray two = R"([
      {"id": "a/b", "title": "Con barra", "mapping": {}},
      {"conversation_id": "c1", "id": "other", "mapping": null},
      {"id": "no-mapping"},
      {"conversation_id": 5, "id": "not-used", "mapping": {}},
      {"mapping": {}},
      {"id": ["x"], "mapping": {}}
    ])";
    // The same export saved in the wider encodings JSON allows; it is
    // stored as UTF-8 like any other.
    const QString wide = QStringLiteral(u"[ {\"id\": \"año\", \"mapping\": {\"t\": \"é 😀\"}} ]");
    // The blanks between tokens go, but the one inside the string "é 😀" stays. The emoji needs a
    // surrogate pair in UTF-16 and four bytes in UTF-8, so a unit-by-unit conversion would not
    // produce this text.
    const std::string wideOut = "{\"id\":\"año\",\"mapping\":{\"t\":\"é 😀\"}}";
    struct Case
    {
        const char* what;
        // The extension decides how the file is read: .txt, .JSON and no extension at all go down
        // the JSON path here.
        const char* name;
        QByteArray content;
        // Counts conversations accepted, not files left: the row with the same id twice expects
        // "2" beside a single file.
        std::string result;
        // The exact folder content, so an unexpected extra file fails too. Rows that expect an
        // error leave this empty even when a good conversation comes before the bad part: an
        // export is taken whole or not at all, and writing files while still parsing would break
        // that.
        Files files;
    } cases[] = {
        {"ids, mapping and the slash",
         "conversations.json",
         two,
         "2",
         {{"a_b.json", R"({"id":"a/b","title":"Con barra","mapping":{}})"},
          {"c1.json", R"({"conversation_id":"c1","id":"other","mapping":null})"}}},
        {"written compact, keys and numbers as they stand",
         "export.txt",
         "[ {\n \"title\" : \"A\\u00f1o \\\"x\\\"\", \"id\":\"k\",\n \"mapping\" : { \"n\" : [ 1 , 2.50, -0, 1e3, "
         "123456789012345678901234567890 , true, null ] } } ]\n",
         "1",
         {{"k.json",
           R"({"title":"A\u00f1o \"x\"","id":"k","mapping":{"n":[1,2.50,-0,1e3,123456789012345678901234567890,true,null]}})"}}},
        {"a number beyond the range of a double is stored as the nearest one",
         "c.json",
         R"([{"id":"lejos","mapping":{"n":1e999,"m":[-1E+400 ,2],"tiny":1e-999}},{"id":"cerca","mapping":{"n":1e308}}])",
         "2",
         {{"lejos.json",
           R"({"id":"lejos","mapping":{"n":1.7976931348623157e308,"m":[-1.7976931348623157e308,2],"tiny":1e-999}})"},
          {"cerca.json", R"({"id":"cerca","mapping":{"n":1e308}})"}}},
        {"a malformed number still fails the export",
         "c.json",
         R"([{"id":"ok","mapping":{"n":1e}}])",
         kNoConversations.toStdString(),
         {}},
        {"upper-case JSON extension is read as JSON",
         "conversations.JSON",
         R"([{"id":"u","mapping":{}}])",
         "1",
         {{"u.json", R"({"id":"u","mapping":{}})"}}},
        {"no extension is read as JSON",
         "conversations",
         R"([{"id":"n","mapping":{}}])",
         "1",
         {{"n.json", R"({"id":"n","mapping":{}})"}}},
        {"a key given twice counts with its last value",
         "c.json",
         R"([{"id":"first","id":"second","mapping":{}}])",
         "1",
         {{"second.json", R"({"id":"first","id":"second","mapping":{}})"}}},
        {"an escaped key name is the same key",
         "c.json",
         R"([{"conversation\u005fid":"esc","mapping":{}}])",
         "1",
         {{"esc.json", R"({"conversation\u005fid":"esc","mapping":{}})"}}},
        {"the same id twice: both count and the later one remains",
         "c.json",
         R"([{"id":"same","mapping":{"v":1}},{"id":"same","mapping":{"v":2}}])",
         "2",
         {{"same.json", R"({"id":"same","mapping":{"v":2}})"}}},
        {"valid escapes and a surrogate pair",
         "c.json",
         R"([{"id":"e","mapping":{"k\"\\\/\b\f\n\r\t":"\ud83d\ude00 \u00e9"}}])",
         "1",
         {{"e.json", R"({"id":"e","mapping":{"k\"\\\/\b\f\n\r\t":"\ud83d\ude00 \u00e9"}})"}}},
        {"an unknown escape",
         "c.json",
         R"([{"id":"ok","mapping":{}},{"id":"x","mapping":"\x41"}])",
         kNoConversations.toStdString(),
         {}},
        {"an unknown escape in a key",
         "c.json",
         R"([{"id":"ok","mapping":{"\q":1}}])",
         kNoConversations.toStdString(),
         {}},
        {"a lone high surrogate", "c.json", R"([{"id":"ok","mapping":"\ud800x"}])", kNoConversations.toStdString(), {}},
        {"a lone low surrogate", "c.json", R"([{"id":"ok","mapping":"\udc00"}])", kNoConversations.toStdString(), {}},
        {"a short \\u escape", "c.json", R"([{"id":"ok","mapping":"\u12"}])", kNoConversations.toStdString(), {}},
        {"a raw line feed inside a string",
         "c.json",
         "[{\"id\":\"ok\",\"mapping\":\"a\nb\"}]",
         kNoConversations.toStdString(),
         {}},
        {"invalid UTF-8", "c.json", "[{\"id\":\"ok\",\"mapping\":\"\xff\"}]", kNoConversations.toStdString(), {}},
        {"top level is an object", "c.json", R"({"id":"o","mapping":{}})", kNoConversations.toStdString(), {}},
        {"one element is not an object",
         "c.json",
         R"([{"id":"ok","mapping":{}}, 3])",
         kNoConversations.toStdString(),
         {}},
        {"invalid JSON after a good conversation",
         "c.json",
         R"([{"id":"ok","mapping":{}}, {"id": tru}])",
         kNoConversations.toStdString(),
         {}},
        {"truncated file", "c.json", R"([{"id":"ok","mapping":{}})", kNoConversations.toStdString(), {}},
        {"content after the array", "c.json", R"([{"id":"ok","mapping":{}}] [])", kNoConversations.toStdString(), {}},
        {"empty array", "c.json", "[]", kNoConversations.toStdString(), {}},
        {"no conversation has a mapping",
         "c.json",
         R"([{"id":"a"},{"conversation_id":"b"}])",
         kNoConversations.toStdString(),
         {}},
        {"an id with a NUL names no file",
         "c.json",
         R"([{"id":"a\u0000b","mapping":{}},{"id":"fine","mapping":{}}])",
         "1",
         {{"fine.json", R"({"id":"fine","mapping":{}})"}}},
        {"UTF-8 with a byte-order mark",
         "c.json",
         "\xEF\xBB\xBF"
         R"([{"id":"bom","mapping":{}}])",
         "1",
         {{"bom.json", R"({"id":"bom","mapping":{}})"}}},
        {"UTF-16LE with a byte-order mark",
         "c.json",
         encoded(wide, QStringConverter::Utf16LE, "\xFF\xFE"),
         "1",
         {{"año.json", wideOut}}},
        {"UTF-16BE without a mark", "c.json", encoded(wide, QStringConverter::Utf16BE), "1", {{"año.json", wideOut}}},
        {"UTF-32LE without a mark", "c.json", encoded(wide, QStringConverter::Utf32LE), "1", {{"año.json", wideOut}}},
        {"UTF-32BE with a byte-order mark",
         "c.json",
         encoded(wide, QStringConverter::Utf32BE, QByteArray("\0\0\xFE\xFF", 4)),
         "1",
         {{"año.json", wideOut}}},
        {"UTF-16 cut inside a character",
         "c.json",
         encoded(wide, QStringConverter::Utf16LE).chopped(1),
         kNoConversations.toStdString(),
         {}},
        {"nesting deeper than 1024 levels",
         "c.json",
         "[{\"id\":\"deep\",\"mapping\":" + QByteArray(2000, '[') + QByteArray(2000, ']') + "}]",
         kNoConversations.toStdString(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An import leaves earlier files in place, so without this the files of one row would show
        // up in the comparison of the next.
        QDir(chatgptFolder()).removeRecursively();
        EXPECT_EQ(result(ChatGPTImport::run(write(QLatin1String(c.name), c.content))), c.result);
        EXPECT_EQ(archived(), c.files);
    }
    EXPECT_EQ(result(ChatGPTImport::run(root() + QLatin1String("/missing.json"))), kNoConversations.toStdString());
    // A named pipe in the export's place is not read (reading would wait
    // for a writer for ever).
    const QString pipe = root() + QLatin1String("/pipe.json");
    // mkfifo fails if the path already exists.
    QFile::remove(pipe);
    // Fatal on purpose: a missing file gives the same message as the pipe, so without a real pipe
    // the next check would pass for the wrong reason.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(result(ChatGPTImport::run(pipe)), kNoConversations.toStdString());
}

// Runs the ZIP and the plain JSON fixture through the same steps: import into an empty archive,
// check the three files, import again and show that nothing on disk was touched.
TEST(ChatGPTImport, RealExportImportsAndAgainRewritesNothing)
{
    const QString tmp = useOwnTemporaryFolder();
    for (const char* name : {"export.zip", "conversations.json"}) {
        SCOPED_TRACE(name);
        QDir(chatgptFolder()).removeRecursively();
        EXPECT_EQ(result(ChatGPTImport::run(fixture(name))), "3");
        const auto files = archived();
        // With exactly three files here and three names looked up below, the set of names is fully
        // fixed.
        ASSERT_EQ(files.size(), 3u);
        // The export's shared_conversations.json holds the same id with other
        // content; it is not a conversations entry and must not win.
        const std::string script = files.at("675a0f00-1111-800a-aaaa-bbbbccccdddd.json");
        EXPECT_NE(script.find("\"title\":\"Script de copia de seguridad\""), std::string::npos);
        // Valid JSON can't hold a raw line feed inside a string, so finding none shows that the
        // output has no line breaks between tokens or at the end.
        EXPECT_EQ(script.find('\n'), std::string::npos);
        EXPECT_TRUE(files.count("6759b2c4-8f1e-800a-9c3d-1f2e3a4b5c6d.json"));
        EXPECT_TRUE(files.count("675b0000-2222-800a-bbbb-ccccddddeeee.json"));

        // Has to be taken between the two imports. Comparing content alone would not notice a file
        // rewritten with the same bytes.
        const auto before = stamps();
        // Still "3" although nothing is written: the result counts the conversations in the
        // export, not the files changed.
        EXPECT_EQ(result(ChatGPTImport::run(fixture(name))), "3");
        EXPECT_EQ(stamps(), before);
        EXPECT_EQ(archived(), files);
        EXPECT_TRUE(importFolders(tmp).isEmpty());
    }
}

// Imports two exports one after the other without clearing the archive. The second changes "edit"
// from v 1 to v 2 and lacks "keep", which has to survive with its inode and time unchanged.
TEST(ChatGPTImport, NewerExportOverwritesChangedAndKeepsDropped)
{
    using ZipBuilder::deflated;
    const QString first =
        write(QStringLiteral("first.zip"),
              ZipBuilder::build(
                  {deflated("conversations.json", R"([{"id":"keep","mapping":{}},{"id":"edit","mapping":{"v":1}}])")}));
    // Fatal, because the lookups with at() further down need both files to exist.
    ASSERT_EQ(result(ChatGPTImport::run(first)), "2");
    const auto before = stamps();
    const QString second =
        write(QStringLiteral("second.zip"),
              ZipBuilder::build({deflated("conversations.json", R"([{"id":"edit","mapping":{"v":2}}])")}));
    // Counts what this export holds, not the two files now in the archive.
    EXPECT_EQ(result(ChatGPTImport::run(second)), "1");
    const auto files = archived();
    EXPECT_EQ(files.at("edit.json"), R"({"id":"edit","mapping":{"v":2}})");
    EXPECT_EQ(files.at("keep.json"), R"({"id":"keep","mapping":{}})");
    EXPECT_EQ(stamps().at("keep.json"), before.at("keep.json"));
}

TEST(ChatGPTImport, ZipEntriesThatHoldConversations)
{
    const QString tmp = useOwnTemporaryFolder();
    using ZipBuilder::deflated;
    using ZipBuilder::Entry;
    const QByteArray conversation = R"([{"id":"%1","mapping":{}}])";
    // replace() edits in place, so it works on a copy and the template stays reusable. one("fits")
    // gives [{"id":"fits","mapping":{}}], 28 bytes; padding it to 4032 adds 4004 blanks after the
    // array, which JSON ignores.
    auto one = [&](const char* id) { return QByteArray(conversation).replace("%1", id); };
    // The first three entries count: two numbered parts and one inside a folder. The others differ
    // by prefix, extension, being a folder, or a path that climbs out with "..". Those with
    // content carry an id of their own, so one accepted by mistake shows up by name, for example
    // as escape.json.
    const QByteArray zip = ZipBuilder::build({
        deflated("conversations-000.json", one("part0")),
        Entry{"conversations-001.json", one("part1")},
        deflated("export/conversations.json", one("nested")),
        deflated("shared_conversations.json", one("shared")),
        deflated("conversations.html", one("html")),
        deflated("chat.html", one("chat")),
        deflated("conversations/", ""),
        deflated("../conversations.json", one("escape")),
    });
    struct Case
    {
        const char* what;
        const char* name;
        // Raw bytes, which need not form a valid archive. In the damaged deflate row, 8 is ZIP's
        // method number for deflate, and the low three bits of 0xFF announce block type 3, which
        // deflate reserves, so inflating fails at the first block.
        QByteArray zip;
        std::string result;
        // Names without content, to be listed in ascending order because they are compared with
        // the sorted keys of a map.
        std::vector<std::string> files;
    } cases[] = {
        {"conversation entries at any depth", "export.ZIP", zip, "3", {"nested.json", "part0.json", "part1.json"}},
        // An extracted export is mapped when its last page has room for the
        // parser's padding (4032 bytes: exactly enough) and read into a
        // padded copy otherwise (4096 bytes: none).
        {"an extracted export that just fits its last page",
         "export.zip",
         ZipBuilder::build({deflated("conversations.json", one("fits").leftJustified(4032, ' '))}),
         "1",
         {"fits.json"}},
        {"an extracted export that fills its last page",
         "export.zip",
         ZipBuilder::build({deflated("conversations.json", one("full").leftJustified(4096, ' '))}),
         "1",
         {"full.json"}},
        {"no conversations entry",
         "export.zip",
         ZipBuilder::build({deflated("chat.html", "<html>"), deflated("shared_conversations.json", one("s"))}),
         kNoConversations.toStdString(),
         {}},
        {"damaged ZIP", "export.zip", zip.left(zip.size() - 30), kZipFailure.toStdString(), {}},
        {"not a ZIP at all", "export.zip", one("json"), kZipFailure.toStdString(), {}},
        {"damaged deflate data in a conversations entry",
         "export.zip",
         ZipBuilder::build({Entry{"conversations.json", "\xff\xff\xff\xff", 8}}),
         kZipFailure.toStdString(),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(chatgptFolder()).removeRecursively();
        EXPECT_EQ(result(ChatGPTImport::run(write(QLatin1String(c.name), c.zip))), c.result);
        std::vector<std::string> names;
        for (const auto& [name, content] : archived())
            names.push_back(name);
        EXPECT_EQ(names, c.files);
        // Checked after failing rows as well, so the working folder has to be removed on the error
        // paths too. The names of any leftovers are printed.
        EXPECT_TRUE(importFolders(tmp).isEmpty()) << qPrintable(importFolders(tmp).join(u' '));
    }
    // The .zip extension picks the message even when there is no file: the same absence under a
    // .json name reports kNoConversations.
    EXPECT_EQ(result(ChatGPTImport::run(root() + QLatin1String("/missing.zip"))), kZipFailure.toStdString());
    const QString pipe = root() + QLatin1String("/pipe.zip");
    QFile::remove(pipe);
    // Fatal for the same reason as with the JSON pipe: a missing .zip would give the message
    // expected next.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(result(ChatGPTImport::run(pipe)), kZipFailure.toStdString());
    EXPECT_TRUE(importFolders(tmp).isEmpty());
}

TEST(ChatGPTImport, ZipsOfMoreThan65535Entries)
{
    // Written as Info-ZIP and Python write them under 4 GiB: 0xFFFF in the
    // 16-bit count beside a ZIP64 end record and the real 32-bit offset.
    useOwnTemporaryFolder();
    using ZipBuilder::Entry;
    ZipBuilder::Options zip64;
    zip64.zip64End = true;
    zip64.realOffset = true;

    // An export whose images come before its conversations.
    QList<Entry> images;
    // With the conversations entry added last there are 70,001 entries, more than a 16-bit count
    // can hold. A reader that trusted that count would stop before reaching the only entry that
    // matters.
    for (int i = 0; i < 70'000; ++i)
        images.append(Entry{"file-" + QByteArray::number(i) + ".png", "\x89PNG"});
    images.append(Entry{"conversations.json", R"([{"id":"uno","mapping":{}},{"id":"dos","mapping":{}}])"});
    EXPECT_EQ(result(ChatGPTImport::run(write(QStringLiteral("images.zip"), ZipBuilder::build(images, zip64)))), "2");
    // Relies on the archive being empty when the test starts, since nothing clears it before this
    // import.
    EXPECT_EQ(archived().size(), 2u);

    // 100,000 entries with conversations on both sides of the 65,535th:
    // each is found. (The reader's own test shows every one of 100,000
    // entries reaching the filter; extracting 100,000 conversation files
    // here would only measure the disk.)
    QDir(chatgptFolder()).removeRecursively();
    QList<Entry> entries;
    for (int i = 0; i < 100'000; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Indices start at 0, so 65,534 is the 65,535th entry and 65,535 the first one past the
        // 16-bit limit. The other two are the very first and the very last. The raw string is
        // split around the number: for i = 0 the pieces join to [{"id":"c0","mapping":{}}].
        if (i == 0 || i == 65'534 || i == 65'535 || i == 99'999)
            entries.append(Entry{"conversations-" + n + ".json", R"([{"id":"c)" + n + R"(","mapping":{}}])"});
        else
            entries.append(Entry{"file-" + n + ".png", "\x89PNG"});
    }
    EXPECT_EQ(result(ChatGPTImport::run(write(QStringLiteral("mixed.zip"), ZipBuilder::build(entries, zip64)))), "4");
    std::vector<std::string> names;
    for (const auto& [name, content] : archived())
        names.push_back(name);
    // Map keys sort as text, which for these four names is also their numeric order.
    EXPECT_EQ(names, (std::vector<std::string>{"c0.json", "c65534.json", "c65535.json", "c99999.json"}));
}
