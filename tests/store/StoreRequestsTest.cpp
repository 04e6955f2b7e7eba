// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "StoreSupport.h"
#include "store/NewSessionLink.h"
#include "settings/Settings.h"
#include "window/WindowModel.h"

namespace {

// Checks the requests that reach a Store from outside: folder links, the new-session sheet and the
// import of a ChatGPT export. A link is first reduced to a folder or refused; an accepted folder
// is parked in a window's model, and the sheet opens a little later, one at a time, while further
// folders wait. An import asks the platform hook for a file, reads it, posts a notice and ends in
// a rescan that lists the conversations. The fixture begins with the first rescan done, so that
// loading() reflects what the test itself started.
QString root()
{
    return Sandbox::current().root();
}

// The query goes in as it stands, so callers must percent-encode the folder themselves.
QString link(const QString& query)
{
    return QLatin1String("quorvantel://new?") + query;
}

// A ChatGPT export's conversations.json with `n` conversations of one
// question and one answer each.
QByteArray exportOf(int n)
{
    QJsonArray conversations;
    for (int i = 0; i < n; ++i) {
        // The index is padded to four digits, so i = 2 gives an id starting with 67600002. Ids
        // stay distinct and keep the 8-4-4-4-12 shape up to i = 9999.
        const QString id = QStringLiteral("6760%1-1111-800a-aaaa-bbbbccccdddd").arg(i, 4, 10, QLatin1Char('0'));
        const auto message = [](const QString& role, const QString& text, double time) {
            return QJsonObject{
                {QStringLiteral("author"), QJsonObject{{QStringLiteral("role"), role}}},
                {QStringLiteral("create_time"), time},
                {QStringLiteral("content"), QJsonObject{{QStringLiteral("content_type"), QStringLiteral("text")},
                                                        {QStringLiteral("parts"), QJsonArray{text}}}}};
        };
        // The conversation is a tree linked both ways: an empty root, the question "u" below it
        // and the answer "a" below that. Parent and children must agree, and current_node further
        // down names "a", the end of the branch.
        QJsonObject mapping{
            {QStringLiteral("root"), QJsonObject{{QStringLiteral("id"), QStringLiteral("root")},
                                                 {QStringLiteral("parent"), QJsonValue()},
                                                 {QStringLiteral("children"), QJsonArray{QStringLiteral("u")}},
                                                 {QStringLiteral("message"), QJsonValue()}}},
            {QStringLiteral("u"),
             QJsonObject{{QStringLiteral("id"), QStringLiteral("u")},
                         {QStringLiteral("parent"), QStringLiteral("root")},
                         {QStringLiteral("children"), QJsonArray{QStringLiteral("a")}},
                         {QStringLiteral("message"),
                          message(QStringLiteral("user"), QStringLiteral("Pregunta %1").arg(i), 1734000001.0)}}},
            {QStringLiteral("a"),
             QJsonObject{{QStringLiteral("id"), QStringLiteral("a")},
                         {QStringLiteral("parent"), QStringLiteral("u")},
                         {QStringLiteral("children"), QJsonArray()},
                         {QStringLiteral("message"),
                          message(QStringLiteral("assistant"), QStringLiteral("Respuesta"), 1734000020.0)}}},
        };
        conversations.append(QJsonObject{{QStringLiteral("id"), id},
                                         {QStringLiteral("conversation_id"), id},
                                         {QStringLiteral("title"), QStringLiteral("Conversación %1").arg(i)},
                                         {QStringLiteral("create_time"), 1734000000.0},
                                         {QStringLiteral("update_time"), 1734000500.0},
                                         {QStringLiteral("current_node"), QStringLiteral("a")},
                                         {QStringLiteral("mapping"), mapping}});
    }
    return QJsonDocument(conversations).toJson(QJsonDocument::Compact);
}

qsizetype chatgptCount(const Store& store)
{
    // Each comparison adds 1 or 0, so the sum is the number of imported conversations.
    qsizetype n = 0;
    for (const SessionInfo& s : store.sessions())
        n += s.source == Source::chatgpt;
    return n;
}

// Every test gets its own store, already past its first rescan. Without that wait, a check that
// loading() is false could fail because of the start-up scan.
class StoreRequests : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(waitForRescan(store)); }
    void TearDown() override
    {
        // Lets an import or rescan still under way finish before the store is destroyed with the
        // fixture.
        waitFor([&] { return !store.loading(); }, 120000);
    }

    // Answers the open panel with `path` (nothing: cancelled) and counts
    // how often it was shown.
    void answerPanel(const std::optional<QString>& path)
    {
        // The hook calls done before it returns, so by the time importChatGPT() comes back the
        // panel has been counted and the answer handled. That is why the tests can check loading()
        // straight after the call.
        store.platform().chooseExportFile = [this,
                                             path](const std::function<void(const std::optional<QString>&)>& done) {
            ++panels;
            done(path);
        };
    }

    Store store;
    int panels = 0;
};

} // namespace

TEST(NewSessionLink, AcceptsOnlyAnExistingFolderOtherThanTheRoot)
{
    const QString spaced = root() + QLatin1String("/con espacio");
    const QString plain = root() + QLatin1String("/carpeta");
    const QString target = root() + QLatin1String("/destino");
    ASSERT_TRUE(QDir().mkpath(spaced));
    ASSERT_TRUE(QDir().mkpath(plain));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(writeFile(root() + QLatin1String("/fichero.txt"), "x"));
    // The link case expects the folder behind the symlink, not the path of the link itself.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(root() + QLatin1String("/enlace")).constData()),
              0);
    // Slashes are left unencoded, so the cases below can append their own endings, with escapes of
    // their own, to a root that is already encoded.
    const QString encodedRoot = QString::fromLatin1(QUrl::toPercentEncoding(root(), "/"));
    QString tooLong = QStringLiteral("/");
    // The text grows from 1 by 2 to 4097 characters and is then cut to exactly 4096, ending in
    // "a".
    while (tooLong.size() < 4096)
        tooLong += QLatin1String("a/");
    tooLong.truncate(4096);

    struct Case
    {
        QString address;
        // No value means that the address must be refused.
        std::optional<QString> folder;
    };
    // Accepted folders come back in one form: "/carpeta/" and "/destino/../carpeta/." both give
    // the plain path. The root is refused after the same resolving, so "/tmp/.." fails like "/".
    // The endings %00 and %FF follow the name of an existing folder, so dropping the odd byte
    // instead of refusing it would wrongly let them pass.
    const Case cases[] = {
        {link(QLatin1String("path=") + encodedRoot + QLatin1String("/con%20espacio")), spaced},
        {link(QLatin1String("path=") + encodedRoot + QLatin1String("/carpeta")), plain},
        {link(QLatin1String("otra=1&path=") + encodedRoot + QLatin1String("/carpeta/")), plain},
        {link(QLatin1String("path=") + encodedRoot + QLatin1String("/destino/../carpeta/.")), plain},
        {link(QLatin1String("path=") + encodedRoot + QLatin1String("/enlace")), target},
        // Only the first "path" counts, even when the second names a folder.
        {link(QLatin1String("path=/no/existe&path=") + encodedRoot + QLatin1String("/carpeta")), std::nullopt},
        {link(QLatin1String("path=") + encodedRoot + QLatin1String("/carpeta&path=/no/existe")), plain},
        {QLatin1String("file://new?path=") + encodedRoot + QLatin1String("/carpeta"), std::nullopt},
        {QLatin1String("quorvantel://otro?path=") + encodedRoot + QLatin1String("/carpeta"), std::nullopt},
        {QLatin1String("quorvantel:new?path=") + encodedRoot + QLatin1String("/carpeta"), std::nullopt},
        {QStringLiteral("quorvantel://new"), std::nullopt},
        {QStringLiteral("quorvantel://new?path"), std::nullopt},
        {QStringLiteral("quorvantel://new?path="), std::nullopt},
        {link(QStringLiteral("ruta=/tmp")), std::nullopt},
        {link(QStringLiteral("path=tmp")), std::nullopt},
        {link(QLatin1String("path=") + tooLong), std::nullopt},
        {link(QLatin1String("path=") + encodedRoot + QLatin1String("/fichero.txt")), std::nullopt},
        {link(QStringLiteral("path=/")), std::nullopt},
        {link(QStringLiteral("path=/tmp/..")), std::nullopt},
        {link(QLatin1String("path=") + encodedRoot + QLatin1String("/carpeta%00")), std::nullopt},
        {link(QLatin1String("path=") + encodedRoot + QLatin1String("/carpeta%FF")), std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the address in a failure message, since all the cases share one expectation.
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(NewSessionLink::folder(QUrl(c.address)), c.folder);
    }
}

TEST_F(StoreRequests, AFolderLinkOpensTheSheetOnThatFolder)
{
    const QString folder = root() + QLatin1String("/mi proyecto");
    ASSERT_TRUE(QDir().mkpath(folder));
    WindowModel* main = store.mainWindow();

    // The folder is parked in the model at once, while the sheet itself comes later.
    store.openNewSession(QUrl(link(QLatin1String("path=") + QUrl::toPercentEncoding(folder, "/"))));
    EXPECT_EQ(main->newSessionFolder(), folder);
    EXPECT_FALSE(main->showNewSession()); // not at once
    EXPECT_TRUE(waitFor([&] { return main->showNewSession(); }));

    // An address that fails any rule changes nothing.
    main->setShowNewSession(false);
    // Both the flag and the folder are cleared, so that anything a refused address changed would
    // be visible.
    main->setNewSessionFolder(std::nullopt);
    store.openNewSession(QUrl(link(QStringLiteral("path=/no/existe"))));
    store.openNewSession(QUrl(QStringLiteral("https://example.com/new?path=/")));
    // A sheet that does not open sends no signal, so the test has to give it time to appear.
    QTest::qWait(600);
    EXPECT_FALSE(main->showNewSession());
    EXPECT_FALSE(main->newSessionFolder().has_value());
    // Refusal is silent: the user gets no notice about a bad address.
    EXPECT_FALSE(store.notice().has_value());
}

TEST_F(StoreRequests, TheSheetOpensInTheWindowActiveWhenItIsTime)
{
    WindowModel* main = store.mainWindow();
    auto* extra = new WindowModel(2, QUuid::createUuid());
    store.registerWindow(extra);
    store.presentNewSession();
    // The active window changes after the request and before the sheet opens. The sheet follows
    // the change, so the window is chosen at opening time and not when the request is made.
    store.setActive(extra);
    EXPECT_TRUE(waitFor([&] { return extra->showNewSession(); }));
    EXPECT_FALSE(main->showNewSession());
}

TEST_F(StoreRequests, NoSecondSheetWhileOneIsShown)
{
    WindowModel* main = store.mainWindow();
    auto* extra = new WindowModel(2, QUuid::createUuid());
    store.registerWindow(extra);
    // The sheet is up in a window other than the main one, which shows that the rule covers all
    // registered windows and not just the one that would be used.
    extra->setShowNewSession(true); // the other window shows the sheet

    store.presentNewSession();
    QTest::qWait(600);
    EXPECT_FALSE(main->showNewSession());
    EXPECT_TRUE(extra->showNewSession());

    extra->setShowNewSession(false); // that sheet was closed
    // With no sheet up any more, the same request now opens one in the main window.
    store.presentNewSession();
    EXPECT_TRUE(waitFor([&] { return main->showNewSession(); }));
}

TEST_F(StoreRequests, ManyAddressesOpenOneSheetAtATimeAndTheRestWait)
{
    // 100 addresses at once: one sheet opens, 16 folders wait, the rest are
    // dropped; each waiting folder gets its sheet once the one before closes.
    WindowModel* main = store.mainWindow();
    int presented = 0;
    QStringList shownFolders;
    // The window presents the sheet while its flag is up, on the folder
    // parked in its model.
    QObject::connect(main, &WindowModel::showNewSessionChanged, &store, [&] {
        if (!main->showNewSession())
            return;
        ++presented;
        // The folder is read while the flag's signal is being handled, so it has to be in the
        // model before the flag goes up. Otherwise an empty or earlier folder would be recorded
        // here.
        shownFolders << main->newSessionFolder().value_or(QString());
    });
    QStringList folders;
    // The loop never waits, so no sheet opens in between. p0 is taken for the first sheet, p1 to
    // p16 wait, and p17 to p99, 83 folders, are dropped.
    for (int i = 0; i < 100; ++i) {
        folders << root() + QStringLiteral("/p%1").arg(i);
        ASSERT_TRUE(QDir().mkpath(folders.last()));
        store.openNewSession(QUrl(link(QLatin1String("path=") + QUrl::toPercentEncoding(folders.last(), "/"))));
    }
    EXPECT_EQ(store.waitingFolders(), Store::maxWaitingFolders);
    ASSERT_TRUE(waitFor([&] { return presented == 1; }));
    // Waits on after the first sheet to show that the second folder does not open by itself while
    // that sheet is up.
    QTest::qWait(1200);
    EXPECT_EQ(presented, 1);
    for (int closed = 1; closed <= 3; ++closed) {
        // Closing is what lets the next folder through: the three closings bring the count of
        // sheets to 2, 3 and 4.
        main->setShowNewSession(false); // the user closes the sheet
        ASSERT_TRUE(waitFor([&] { return presented == closed + 1; }));
    }
    // The four sheets showed p0 to p3, so waiting folders are served in order of arrival and none
    // is skipped.
    EXPECT_EQ(shownFolders, folders.mid(0, 4));
    // Three of the 16 waiting folders have been used, which leaves 13.
    EXPECT_EQ(store.waitingFolders(), Store::maxWaitingFolders - 3);
}

TEST_F(StoreRequests, ImportShowsTheCountAndListsTheConversations)
{
    const QString file = root() + QLatin1String("/conversations.json");
    ASSERT_TRUE(writeFile(file, exportOf(3)));
    answerPanel(file);
    QSignalSpy progress(&store, &Store::progressChanged);

    store.importChatGPT();
    EXPECT_EQ(panels, 1);
    // The panel has already answered inside the call, so the import is under way here and its
    // progress text can be seen.
    EXPECT_TRUE(store.loading());
    EXPECT_EQ(store.progress(), QStringLiteral("Importando ChatGPT…"));
    // Refreshes asked for meanwhile are dropped.
    store.refresh();
    ASSERT_TRUE(waitFor([&] { return store.notice().has_value(); }, 120000));
    EXPECT_EQ(store.notice(), QStringLiteral("Se importaron 3 conversaciones de ChatGPT."));
    EXPECT_FALSE(store.noticeIsWarning());
    // The notice gives the import's result, but the conversations join the list with the rescan
    // that follows it.
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_EQ(chatgptCount(store), 3);
    EXPECT_FALSE(store.loading());
    EXPECT_TRUE(store.progress().isEmpty());
}

TEST_F(StoreRequests, ImportFailureReachesTheNoticeAndLeavesTheWarningFlag)
{
    const QString file = root() + QLatin1String("/roto.zip");
    // The name ends in .zip but the content is plain text, so opening the archive fails.
    ASSERT_TRUE(writeFile(file, "esto no es un zip"));
    answerPanel(file);
    // Raises the warning flag beforehand and gives the wait below a text to see replaced.
    store.postWarning(QStringLiteral("antes"));

    store.importChatGPT();
    ASSERT_TRUE(waitFor([&] { return store.notice() != QStringLiteral("antes"); }, 120000));
    EXPECT_EQ(store.notice(),
              QStringLiteral("No se pudo abrir el .zip. Descomprímelo y elige el archivo conversations.json."));
    // The flag comes from the earlier warning. The failure is posted as an ordinary notice, which
    // replaces the text and leaves the flag alone.
    EXPECT_TRUE(store.noticeIsWarning()); // as it was
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_EQ(chatgptCount(store), 0);
}

TEST_F(StoreRequests, CancelledPanelDoesNothing)
{
    answerPanel(std::nullopt);
    store.importChatGPT();
    EXPECT_EQ(panels, 1);
    EXPECT_FALSE(store.loading());
    EXPECT_TRUE(store.progress().isEmpty());
    EXPECT_FALSE(store.notice().has_value());

    // An empty path is treated like a cancelled panel: no import starts.
    answerPanel(QString());
    store.importChatGPT();
    EXPECT_FALSE(store.loading());
}

TEST_F(StoreRequests, ImportFromTheWelcomeScreenPassesIt)
{
    const QString file = root() + QLatin1String("/conversations.json");
    ASSERT_TRUE(writeFile(file, exportOf(1)));
    answerPanel(file);
    // Puts the store in the state of the welcome screen; the next line makes sure that the user
    // does not already count as onboarded.
    store.setNeedsAccess(true);
    ASSERT_FALSE(Settings::shared().onboarded());

    store.importChatGPT();
    // A successful import is enough to leave the welcome screen, and it is remembered in the
    // settings too.
    ASSERT_TRUE(waitFor([&] { return !store.needsAccess(); }, 120000));
    EXPECT_TRUE(Settings::shared().onboarded());
    ASSERT_TRUE(waitForRescan(store));
    EXPECT_EQ(chatgptCount(store), 1);
}

TEST_F(StoreRequests, ImportStartedDuringARescanWaitsForItThenRescans)
{
    const QString file = root() + QLatin1String("/conversations.json");
    ASSERT_TRUE(writeFile(file, exportOf(2)));
    answerPanel(file);
    QList<bool> loadingSeen;
    QObject::connect(&store, &Store::loadingChanged, &store, [&] { loadingSeen << store.loading(); });
    QSignalSpy rescans(&store, &Store::rescanFinished);

    store.refresh();
    ASSERT_TRUE(store.loading());
    // The panel is shown at once although a rescan is running; it is the import after it that has
    // to wait its turn.
    store.importChatGPT();
    EXPECT_EQ(panels, 1);
    // Refused before the panel is shown, which is why the count stays at 1.
    store.importChatGPT(); // one import at a time
    EXPECT_EQ(panels, 1);

    // Two rescans, one after the other: the running one and the import's.
    ASSERT_TRUE(waitFor([&] { return rescans.count() == 2 && !store.loading(); }, 120000));
    EXPECT_EQ(store.notice(), QStringLiteral("Se importaron 2 conversaciones de ChatGPT."));
    EXPECT_EQ(chatgptCount(store), 2);
    EXPECT_EQ(loadingSeen.last(), false);
    // Leaves time for a rescan too many to show itself. The second import call was dropped, so it
    // must not cause a third one.
    QTest::qWait(200);
    EXPECT_EQ(rescans.count(), 2);
}

TEST_F(StoreRequests, ImportWithoutAPanelSaysSo)
{
    // With no hook installed there is no way to ask for a file, so the store posts a warning and
    // starts nothing.
    store.platform().chooseExportFile = nullptr;
    store.importChatGPT();
    EXPECT_TRUE(store.notice().has_value());
    EXPECT_TRUE(store.noticeIsWarning());
    EXPECT_FALSE(store.loading());
}
