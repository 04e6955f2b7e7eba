// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Sandbox.h"
#include "catalogue/DemoData.h"
#include "catalogue/Paths.h"
#include "catalogue/Scanner.h"

namespace {

// Parses a file with one JSON object per line, checking the raw bytes on the way. The checks are
// non-fatal, so a bad file still gives a list. A line that does not parse becomes an empty object,
// which then fails the caller's comparisons. An empty file fails the newline check and gives an
// empty list.
QList<QJsonObject> jsonLines(const QString& path)
{
    const QByteArray data = readFile(path);
    EXPECT_TRUE(data.endsWith('\n')) << path.toStdString();
    QList<QJsonObject> out;
    const QList<QByteArray> lines = data.split('\n');
    // The piece after the last newline is left out: "a\nb\n" splits into "a", "b" and "", and two
    // objects come back. Without a final newline, the last line would be dropped here as well as
    // reported above.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        // This has to look at the raw line, because "\/" and "/" decode to the same character and
        // no comparison after parsing could tell them apart.
        EXPECT_FALSE(lines[i].contains("\\/")) << "slashes are not escaped";
        out.append(QJsonDocument::fromJson(lines[i]).object());
    }
    return out;
}

// The archive root is asked for on each call and never cached, so the result follows whatever
// Paths holds after the reset in SetUp.
QString archive(const char* rel)
{
    return Paths::archive() + u'/' + QString::fromUtf8(rel);
}

} // namespace

class DemoDataTest : public ::testing::Test
{
protected:
    // Runs before each test, since the paths are state shared by the whole process and the tests
    // write to and delete from the archive.
    void SetUp() override { Paths::resetForTesting(); }
};

TEST_F(DemoDataTest, InstallWritesTheThreeExamples)
{
    // Guards the starting point: if examples were already there, the checks after install would
    // prove nothing.
    EXPECT_FALSE(DemoData::isInstalled());
    DemoData::install(); // into an archive that does not exist yet
    EXPECT_TRUE(DemoData::isInstalled());
    EXPECT_EQ(DemoData::claudeFile(), archive("-demo-ejemplo/demo-claude-0001.jsonl"));
    EXPECT_EQ(
        DemoData::codexFile(),
        archive("codex/sessions/2026/11/20/rollout-2026-11-20T10-00-00-demo0000-0000-0000-0000-000000000001.jsonl"));
    EXPECT_EQ(DemoData::chatgptFile(), archive("chatgpt/demo-chatgpt-0001.json"));

    const QList<QJsonObject> claude = jsonLines(DemoData::claudeFile());
    // Fatal on purpose, because the code below indexes up to claude[4].
    ASSERT_EQ(claude.size(), 5);
    EXPECT_EQ(claude[0], (QJsonObject{{"type", "ai-title"},
                                      {"aiTitle", "Ejemplo: página de una tienda en línea"},
                                      {"sessionId", "demo-claude-0001"}}));
    const char* const types[] = {"user", "assistant", "user", "assistant"};
    const char* const stamps[] = {"2026-11-20T15:00:00.000Z", "2026-11-20T15:00:20.000Z", "2026-11-20T15:02:00.000Z",
                                  "2026-11-20T15:02:25.000Z"};
    for (int i = 1; i < 5; ++i) {
        const QJsonObject& l = claude[i];
        // The six fields checked below plus "message" make seven, so a missing or an extra key
        // fails even though the object is not compared whole.
        EXPECT_EQ(l.size(), 7);
        EXPECT_EQ(l["type"], QString::fromUtf8(types[i - 1]));
        EXPECT_EQ(l["timestamp"], QString::fromUtf8(stamps[i - 1]));
        EXPECT_EQ(l["cwd"], QString::fromUtf8("/Users/demo/mi-tienda-web"));
        EXPECT_EQ(l["gitBranch"], QString::fromUtf8("main"));
        EXPECT_EQ(l["sessionId"], QString::fromUtf8("demo-claude-0001"));
        EXPECT_EQ(l["isSidechain"], false);
        EXPECT_EQ(l["message"]["role"], QString::fromUtf8(types[i - 1]));
    }
    EXPECT_EQ(claude[1]["message"]["content"],
              QString::fromUtf8("Crea una página de inicio para mi tienda de café con un catálogo de 3 productos."));
    EXPECT_EQ(claude[3]["message"]["content"], QString::fromUtf8("Agrega un botón de WhatsApp en la esquina."));
    // User content is a plain string, while assistant content is an array of blocks. Comparing the
    // whole array also pins that there is exactly one block.
    EXPECT_EQ(
        claude[2]["message"]["content"],
        (QJsonArray{QJsonObject{
            {"type", "text"},
            {"text", "Listo. Creé `index.html` con un encabezado, el catálogo y un botón de contacto:\n\n```html\n"
                     "<h1>Café Aurora</h1>\n<ul>\n  <li>Cold brew</li>\n</ul>\n```"}}}));
    EXPECT_EQ(claude[4]["message"]["content"][0]["text"],
              QString::fromUtf8("Hecho: agregué el botón fijo abajo a la derecha."));

    const QList<QJsonObject> codex = jsonLines(DemoData::codexFile());
    ASSERT_EQ(codex.size(), 3);
    EXPECT_EQ(codex[0], (QJsonObject{{"timestamp", "2026-11-20T10:00:00.000Z"},
                                     {"type", "session_meta"},
                                     {"payload", QJsonObject{{"id", "demo0000-0000-0000-0000-000000000001"},
                                                             {"cwd", "/Users/demo/scripts"},
                                                             {"timestamp", "2026-11-20T10:00:00.000Z"}}}}));
    EXPECT_EQ(
        codex[1],
        (QJsonObject{{"timestamp", "2026-11-20T10:00:05.000Z"},
                     {"type", "response_item"},
                     {"payload",
                      QJsonObject{{"type", "message"},
                                  {"role", "user"},
                                  {"content", QJsonArray{QJsonObject{{"type", "input_text"},
                                                                     {"text", "Escribe un script que respalde mi "
                                                                              "carpeta Documentos cada noche."}}}}}}}));
    EXPECT_EQ(codex[2]["timestamp"], QString::fromUtf8("2026-11-20T10:00:30.000Z"));
    EXPECT_EQ(codex[2]["payload"]["role"], QString::fromUtf8("assistant"));
    EXPECT_EQ(codex[2]["payload"]["content"][0]["type"], QString::fromUtf8("output_text"));
    EXPECT_EQ(
        codex[2]["payload"]["content"][0]["text"],
        QString::fromUtf8("Aquí tienes un script con `rsync`:\n\n```sh\nrsync -a ~/Documentos /Volumes/Respaldo\n```"));

    // The id is the one in the session_meta payload above, which ties this title to its session.
    // Comparing the lists also requires the index to hold this single line.
    EXPECT_EQ(jsonLines(DemoData::codexIndexFile()),
              (QList<QJsonObject>{{{"id", "demo0000-0000-0000-0000-000000000001"},
                                   {"thread_name", "Ejemplo: script de respaldo"},
                                   {"updated_at", "2026-11-20T10:05:00Z"}}}));

    // Unlike the other examples this is one JSON document and not a line per record, so it is
    // parsed whole.
    const QJsonObject chat = QJsonDocument::fromJson(readFile(DemoData::chatgptFile())).object();
    // Builds one entry of the conversation tree. The parent is a QJsonValue so that the root can
    // pass null and a reply can pass its parent's id.
    const auto node = [](const char* id, const QJsonValue& parent, const char* role, qint64 t, const char* text) {
        return QJsonObject{
            {"id", id},
            {"parent", parent},
            {"message", QJsonObject{{"author", QJsonObject{{"role", role}}},
                                    {"create_time", t},
                                    {"content", QJsonObject{{"content_type", "text"},
                                                            {"parts", QJsonArray{QString::fromUtf8(text)}}}},
                                    {"metadata", QJsonObject{}}}}};
    };
    // Object equality ignores key order but not extra keys. The tree links upwards only: from
    // current_node "b" the parent leads to "a", whose null parent ends the chain.
    EXPECT_EQ(chat,
              (QJsonObject{
                  {"conversation_id", "demo-chatgpt-0001"},
                  {"id", "demo-chatgpt-0001"},
                  {"title", "Ejemplo: receta de arepas"},
                  {"create_time", 1763650000},
                  {"update_time", 1763650300},
                  {"current_node", "b"},
                  {"mapping",
                   QJsonObject{{"a", node("a", QJsonValue::Null, "user", 1763650000, "¿Cómo hago arepas de maíz?")},
                               {"b", node("b", "a", "assistant", 1763650030,
                                          "Mezcla harina de maíz precocida con agua tibia y sal, amasa y dora "
                                          "las arepas 5 minutos por lado.")}}},
              }));

    // Installing again gives the same files.
    const QByteArray before = readFile(DemoData::claudeFile());
    DemoData::install();
    EXPECT_EQ(readFile(DemoData::claudeFile()), before);
}

TEST_F(DemoDataTest, RemoveLeavesARealProjectOfTheSameNameAlone)
{
    // Shares the example's folder but not its file name, so a remove that deleted the folder with
    // its contents would lose it.
    const QString real = archive("-demo-ejemplo/0f8fad5b-d9cb-469f-a165-70867728950e.jsonl");
    const QByteArray transcript = "{\"type\":\"user\",\"sessionId\":\"0f8fad5b\"}\n";
    ASSERT_TRUE(writeFile(real, transcript));
    DemoData::install();
    DemoData::remove();
    EXPECT_FALSE(DemoData::isInstalled());
    EXPECT_FALSE(QFileInfo::exists(DemoData::codexFile()));
    EXPECT_FALSE(QFileInfo::exists(DemoData::chatgptFile()));
    EXPECT_EQ(readFile(real), transcript);
    // The dated Codex folder stays, possibly empty.
    EXPECT_TRUE(QFileInfo(archive("codex/sessions/2026/11/20")).isDir());

    // Without other files the example folder goes too.
    ASSERT_TRUE(QFile::remove(real));
    // The folder now holds nothing but the example, the opposite of the first round, where the
    // other transcript kept it alive.
    DemoData::install();
    DemoData::remove();
    EXPECT_FALSE(QFileInfo::exists(archive("-demo-ejemplo")));
    // Removing twice, or before installing, changes nothing.
    DemoData::remove();
    EXPECT_FALSE(DemoData::isInstalled());
}

TEST_F(DemoDataTest, CodexIndexHandling)
{
    const QByteArray other =
        "{\"id\":\"11111111-2222\",\"thread_name\":\"Mi hilo\",\"updated_at\":\"2026-01-01T00:00:00Z\"}\n";

    // Only the example line: removing deletes the file.
    DemoData::install();
    DemoData::remove();
    EXPECT_FALSE(QFileInfo::exists(DemoData::codexIndexFile()));

    // An index that already exists is never touched by install, and then
    // holds no example line for remove to drop.
    ASSERT_TRUE(writeFile(DemoData::codexIndexFile(), other));
    DemoData::install();
    EXPECT_EQ(readFile(DemoData::codexIndexFile()), other);
    DemoData::remove();
    EXPECT_EQ(readFile(DemoData::codexIndexFile()), other);

    // The example line among others: only it goes, empty lines with it.
    const QByteArray example = "{\"id\":\"demo0000-0000-0000-0000-000000000001\",\"thread_name\":\"Ejemplo\"}";
    // The title differs from the one install writes, so matching the full text of the installed
    // line would not find this one. The examples are also not installed at this point: remove has
    // to clean the index regardless.
    ASSERT_TRUE(writeFile(DemoData::codexIndexFile(), other + "\n" + example + "\n" + other));
    DemoData::remove();
    // Of the four lines written, the blank one and the example go. The two identical remaining
    // lines both stay, so duplicates are not merged.
    EXPECT_EQ(readFile(DemoData::codexIndexFile()), other + other);

    // Something other than a file in the index's place: neither install nor
    // remove blocks on it or replaces it.
    ASSERT_TRUE(QFile::remove(DemoData::codexIndexFile()));
    // Opening a FIFO normally waits for the other end, so code that simply opened the index would
    // hang this test. The path must be free first, as mkfifo fails on an existing name, and it
    // takes the encoded bytes of the file name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(DemoData::codexIndexFile()).constData(), 0600), 0);
    DemoData::install();
    DemoData::remove();
    EXPECT_FALSE(DemoData::isInstalled());
    EXPECT_TRUE(QFileInfo(DemoData::codexIndexFile()).exists());
    // Together with the check above, this shows that the FIFO is still there and no regular file
    // has taken its place.
    EXPECT_FALSE(QFileInfo(DemoData::codexIndexFile()).isFile());
}

// The readers see the examples as the session list shows them.
TEST_F(DemoDataTest, ReadersListTheExamples)
{
    DemoData::install();
    // The time of the first Claude message, in UTC like the "Z" stamps in the file. The title
    // record before it has no time to offer.
    const QDateTime t0 = QDateTime(QDate(2026, 11, 20), QTime(15, 0), Qt::UTC);

    const std::optional<SessionInfo> claude =
        Scanner::scanClaude(DemoData::claudeFile(), QStringLiteral("-demo-ejemplo"));
    // Fatal, since the lines below dereference the optional.
    ASSERT_TRUE(claude);
    EXPECT_EQ(claude->id, QStringLiteral("demo-claude-0001"));
    EXPECT_EQ(claude->displayTitle(), QStringLiteral("Ejemplo: página de una tienda en línea"));
    EXPECT_EQ(claude->projectDir, QStringLiteral("-demo-ejemplo"));
    EXPECT_EQ(claude->cwd, QStringLiteral("/Users/demo/mi-tienda-web"));
    EXPECT_EQ(claude->gitBranch, QStringLiteral("main"));
    // Four of the five lines are messages, two for each side; the title record counts for neither.
    EXPECT_EQ(claude->userCount, 2);
    EXPECT_EQ(claude->assistantCount, 2);
    EXPECT_EQ(claude->start, t0);
    // The last message is stamped 15:02:25, which is 2 * 60 + 25 = 145 seconds after the first.
    EXPECT_EQ(claude->end, t0.addSecs(145));

    // The session file holds no title of its own. The one expected below is the index's
    // thread_name, so the index is loaded before the scan.
    Scanner::loadCodexTitles();
    const std::optional<SessionInfo> codex = Scanner::scanCodex(DemoData::codexFile());
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->id, QString::fromLatin1(DemoData::codexId));
    EXPECT_EQ(codex->displayTitle(), QStringLiteral("Ejemplo: script de respaldo"));
    EXPECT_EQ(codex->cwd, QStringLiteral("/Users/demo/scripts"));

    const std::optional<SessionInfo> chat = Scanner::scanChatGPT(DemoData::chatgptFile());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->id, QStringLiteral("demo-chatgpt-0001"));
    EXPECT_EQ(chat->displayTitle(), QStringLiteral("Ejemplo: receta de arepas"));
    EXPECT_EQ(chat->userCount, 1);
    EXPECT_EQ(chat->assistantCount, 1);
}
