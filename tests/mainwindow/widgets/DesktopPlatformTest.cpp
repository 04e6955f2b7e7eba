// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop services of the store, offscreen, with the real store, the
// real Prompter panels and real terminals.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "mainwindow/widgets/DesktopPlatform.h"
#include "store/Store.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

namespace {

// Walks the application's top-level widgets and returns the first visible one that is a T. A
// dialog that has been closed but not yet deleted can still be listed, so visibility is tested
// too. It gives null while nothing matches, which lets the tests poll it inside waitFor until a
// panel comes up.
template <typename T>
T* shown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Gives each test a loaded store with the desktop services installed and one visible window. The
// same window is returned for whichever WindowModel is asked about, so questions and panels have a
// single known parent.
class DesktopPlatformTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<Store>();
        waitFor([&] { return !store->loading(); }, 120000);
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        window->show();
        // The lambda reads window through this each time it is called, so the installed services
        // must be dropped before window is destroyed.
        DesktopPlatform::install(*store, [this](const WindowModel*) { return window.get(); });
    }

    // The order matters: dialogs and terminals go while the store still exists, then the services,
    // then the window they point to, and the store last.
    void TearDown() override
    {
        // A failed ASSERT leaves a test early and can leave its dialog open, so leftovers are
        // closed here. The window itself is spared because it is reset below.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible())
                w->close();
        for (WindowModel* w : store->windows())
            for (TerminalSession* t : w->workspace()->tabs())
                t->stop();
        // Assigning an empty StorePlatform drops the callbacks that reach window through the
        // fixture.
        store->platform() = StorePlatform{};
        window.reset();
        store.reset();
    }

    // Members are destroyed in reverse order, so window also goes before store if TearDown has not
    // reset them.
    std::unique_ptr<Store> store;
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(DesktopPlatformTest, NoSheetIsStackedOnAQuestionOfAnyVisibleWindow)
{
    // Neither an index (0 and up) nor Escape's -1, so -2 means that no answer has come yet.
    int answer = -2;
    store->platform().ask(QStringLiteral("¿Borrar?"), QString(), {QStringLiteral("Borrar"), QStringLiteral("Cancelar")},
                          [&](int a) { answer = a; });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = shown<QMessageBox>()) != nullptr; }));
    EXPECT_TRUE(DesktopPlatform::windowShowsSheet());
    store->presentNewSession();
    // The condition is never true, so this is a fixed pause. It gives a sheet that was wrongly let
    // through time to appear before the check.
    waitFor([] { return false; }, 600);
    EXPECT_FALSE(store->active()->showNewSession());

    // Escape answers -1; with the box gone the request goes through, later.
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return answer == -1; }));
    // The answer and the disappearance of the box are waited for separately, since the next
    // request depends on no sheet being shown.
    ASSERT_TRUE(waitFor([] { return !DesktopPlatform::windowShowsSheet(); }));
    store->presentNewSession();
    // Checked straight after the call, with no wait between: the request is carried out later, not
    // inside presentNewSession.
    EXPECT_FALSE(store->active()->showNewSession());
    ASSERT_TRUE(waitFor([&] { return store->active()->showNewSession(); }));
}

TEST_F(DesktopPlatformTest, AQuestionAnswersWithTheButtonsIndex)
{
    int answer = -2;
    store->platform().ask(QStringLiteral("¿Seguro?"), QStringLiteral("Detalle"),
                          {QStringLiteral("Uno"), QStringLiteral("Dos")}, [&](int a) { answer = a; });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = shown<QMessageBox>()) != nullptr; }));
    // The question blocks the window it belongs to, not the whole application.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), window.get());
    QAbstractButton* second = nullptr;
    // Looked up by text, so the test does not rely on the order in which buttons() lists them.
    // "Dos" is second in the list given to ask, hence the expected answer 1.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Dos"))
            second = b;
    ASSERT_TRUE(second);
    second->click();
    EXPECT_TRUE(waitFor([&] { return answer == 1; }));
}

TEST_F(DesktopPlatformTest, TheSavePanelProposesTheTitleAndGivesOnlyMarkdown)
{
    const QString dir = Sandbox::current().root() + QLatin1String("/salida");
    QDir().mkpath(dir);
    // Nothing typed keeps the proposed name, and a bare name gains .md. Another extension is kept
    // and .md added after it, so notas.txt becomes notas.txt.md. x.MD stays as it is because the
    // suffix is compared without regard to case.
    const struct
    {
        const char* typed;
        const char* result;
    } cases[] = {{"", "a-b.md"}, {"notas", "notas.md"}, {"notas.txt", "notas.txt.md"}, {"x.MD", "x.MD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::optional<QString> chosen;
        // An empty chosen could mean either no answer yet or an answer without a path, so the
        // arrival of the answer is recorded apart.
        bool answered = false;
        store->platform().chooseSaveFile(QStringLiteral("a-b.md"), QStringLiteral("md"),
                                         [&](const std::optional<QString>& path) {
                                             chosen = path;
                                             answered = true;
                                         });
        QFileDialog* panel = nullptr;
        ASSERT_TRUE(waitFor([&] { return (panel = shown<QFileDialog>()) != nullptr; }));
        EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
        EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
        // This is the object name of the line edit in Qt's own file dialog; a native panel would
        // have no such child.
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), QStringLiteral("a-b.md"));
        panel->setDirectory(dir);
        if (*c.typed)
            panel->selectFile(QString::fromUtf8(c.typed));
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // still reaches the override, since it is virtual.
        static_cast<QDialog*>(panel)->accept();
        ASSERT_TRUE(waitFor([&] { return answered; }));
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, dir + u'/' + QString::fromUtf8(c.result));
    }
}

TEST_F(DesktopPlatformTest, TheImportPanelListsExportsInAnyLetterCase)
{
    const QString dir = Sandbox::current().root() + QLatin1String("/descargas");
    QDir().mkpath(dir);
    // Opening for writing is enough to create the files. They stay empty because only their names
    // matter here; notas.txt is the one the panel must leave out.
    for (const char* name : {"export.ZIP", "conversations.json", "notas.txt"}) {
        QFile f(dir + u'/' + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::optional<QString> chosen;
    bool answered = false;
    store->platform().chooseExportFile([&](const std::optional<QString>& path) {
        chosen = path;
        answered = true;
    });
    QFileDialog* panel = nullptr;
    ASSERT_TRUE(waitFor([&] { return (panel = shown<QFileDialog>()) != nullptr; }));
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), Store::importPanelButton());
    panel->setDirectory(dir);
    auto* list = panel->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(list);
    // Reads the rows of the view, not the folder, so the panel's name filter is taken into
    // account. Sorting makes the comparison independent of the view's order.
    const auto names = [&] {
        QStringList out;
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
            out << list->model()->index(r, 0, root).data().toString();
        out.sort();
        return out;
    };
    // Qt's file system model fills in the folder in the background, so the list is polled until it
    // matches; on failure the names last seen are printed.
    EXPECT_TRUE(waitFor([&] {
        return names() == QStringList{QStringLiteral("conversations.json"), QStringLiteral("export.ZIP")};
    })) << qPrintable(names().join(u','));
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(QStringLiteral("export.ZIP"));
    static_cast<QDialog*>(panel)->accept();
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_EQ(chosen, std::optional<QString>(dir + QLatin1String("/export.ZIP")));
}

// Runs the same question twice. With the terminal gone before the answer nothing may start; with
// it still there the session must take its place.
TEST_F(DesktopPlatformTest, ATerminalClosedWhileItsQuestionIsOpenLeavesTheAnswerWithoutEffect)
{
    const QString folder = Sandbox::current().root() + QLatin1String("/proyecto");
    QDir().mkpath(folder);
    SessionInfo session;
    session.id = QStringLiteral("11111111-2222-3333-4444-555555555555");
    session.source = Source::claude;
    session.cwd = folder;
    session.relPath = QStringLiteral("-p/11111111-2222-3333-4444-555555555555.jsonl");
    session.projectDir = QStringLiteral("-p");

    // A program holds the focused terminal: resuming there asks first.
    store->newTerminal(TerminalKind::shell, folder);
    // A QPointer turns null when the session is destroyed, so it can be held across the close
    // below.
    QPointer<TerminalSession> busy = store->active()->workspace()->focused();
    ASSERT_TRUE(busy);
    ASSERT_TRUE(waitFor([&] { return busy->running(); }));
    // Without arguments cat waits for input, which keeps the terminal busy for as long as the test
    // needs. The shell has to be running before the text is sent.
    busy->sendText(QStringLiteral("cat\r"));
    ASSERT_TRUE(waitFor([&] { return busy->busy(); }));

    store->resumeHere(session);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = shown<QMessageBox>()) != nullptr; }));
    // Tells whether the box outlives the terminal it asks about.
    QPointer<QMessageBox> guard(box);
    // The user closes the terminal meanwhile, then agrees.
    store->close(busy);
    // Carries out pending deleteLater calls now, so whatever the close scheduled for deletion is
    // gone before the button is clicked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Cerrar e iniciar"))
            b->click();
    // Another fixed pause, so that a session started by mistake would have time to show up in the
    // checks.
    waitFor([] { return false; }, 300);
    EXPECT_FALSE(store->hasTerminal(session.id));
    EXPECT_TRUE(store->active()->workspace()->tabs().isEmpty());

    // Asked again with the terminal still there, the answer is followed.
    store->newTerminal(TerminalKind::shell, folder);
    QPointer<TerminalSession> again = store->active()->workspace()->focused();
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitFor([&] { return again->running(); }));
    again->sendText(QStringLiteral("cat\r"));
    ASSERT_TRUE(waitFor([&] { return again->busy(); }));
    store->resumeHere(session);
    ASSERT_TRUE(waitFor([&] { return (box = shown<QMessageBox>()) != nullptr; }));
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Cerrar e iniciar"))
            b->click();
    ASSERT_TRUE(waitFor([&] { return store->hasTerminal(session.id); }));
    EXPECT_EQ(store->active()->workspace()->tabs().size(), 1);
    // Together with the count of one, this shows that the terminal was replaced, not reused or
    // joined by a second. It also holds if again has already turned null.
    EXPECT_NE(store->active()->workspace()->tabs().constFirst(), again.data());
}
