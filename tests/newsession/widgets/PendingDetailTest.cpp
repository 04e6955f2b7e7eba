// SPDX-License-Identifier: GPL-3.0-or-later
// The pending-launch detail over the real store and real terminals: bash as
// the login shell with stand-ins named claude and codex on its PATH, which
// print "LISTO" and then take the terminal, writing what they get to
// ~/entrada.bin (or end at once while ~/salir exists).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "../../store/TerminalSupport.h"
#include "Palettes.h"
#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "launch/PendingSession.h"
#include "newsession/widgets/PendingDetail.h"
#include "store/Store.h"
#include "terminals/TerminalWorkspace.h"
#include "ui/widgets/ButtonStyles.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

void installStandInTools()
{
    const QString bin = Sandbox::current().root() + u"/bin"_s;
    for (const char* tool : {"claude", "codex"}) {
        const QString path = bin + u'/' + QLatin1String(tool);
        // Raw mode hands cat each byte as it comes, without waiting for the end of a line, and
        // -echo keeps typed text off the screen. The test for ~/salir comes before that, so a tool
        // that ends at once leaves the terminal's modes as they were.
        writeFile(path, QByteArray("#!/bin/sh\necho LISTO\n[ -e \"$HOME/salir\" ] && exit 0\n"
                                   "stty raw -echo\nexec cat >> \"$HOME/entrada.bin\"\n"));
        // Without the execute bit the shell would pass over the file when it looks the name up on
        // its PATH.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    writeFile(Paths::home() + u"/.bash_profile"_s, ("export PATH='" + bin + "':\"$PATH\"\nexport PS1='$ '\n").toUtf8());
    qputenv("SHELL", "/bin/bash");
}

class Pending : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installStandInTools();
        store = std::make_unique<Store>();
        ASSERT_TRUE(waitFor([&] { return !store->loading(); }, 120000));
        // Answers at once with choice 0, so a question cannot block a test, and keeps its text.
        // Tests that expect no question check that the list is empty.
        store->platform().ask = [this](const QString& message, const QString&, const QStringList&,
                                       const std::function<void(int)>& done) {
            questions << message;
            done(0);
        };
        folder = Sandbox::current().root() + u"/proyecto"_s;
        QDir().mkpath(folder);
        // Gives the recovered context a file to name: a test looks for "Archivos en la carpeta:
        // LEEME.md".
        writeFile(folder + u"/LEEME.md"_s, "x");
    }
    void TearDown() override
    {
        // The view was built on a reference to the store and a pointer to the launch, so it goes
        // while both still exist.
        detail.reset();
        for (TerminalSession* t : store->terminals())
            t->stop();
        for (WindowModel* w : store->windows())
            for (TerminalSession* t : w->workspace()->tabs())
                t->stop();
    }
    // Creates a session, waits for its callback and returns the first pending launch, or null when
    // none is pending. A test that launches twice relies on the newer one standing first. The flag
    // is shared so that a callback arriving after the wait has timed out still writes to live
    // memory.
    PendingSession* launch(const QString& name, Source source)
    {
        auto ended = std::make_shared<bool>(false);
        store->createSession(name, folder, source, QString(), false, [ended] { *ended = true; });
        EXPECT_TRUE(waitFor([&] { return *ended; }));
        return store->pending().isEmpty() ? nullptr : store->pending().first();
    }
    // Builds a fresh view and keeps it in the fixture. The new one is constructed before the
    // assignment destroys the old one, so pointers to the earlier view's buttons are dead after
    // this call.
    PendingDetail* show(PendingSession* p)
    {
        detail = std::make_unique<PendingDetail>(*store, store->mainWindow(), p);
        detail->resize(900, 560);
        detail->show();
        return detail.get();
    }
    QString received() const { return QString::fromUtf8(readFile(Paths::home() + u"/entrada.bin"_s)); }

    std::unique_ptr<Store> store;
    std::unique_ptr<PendingDetail> detail;
    QStringList questions;
    QString folder;
};

TEST_F(Pending, FollowsTheTerminalThroughItsThreeCases)
{
    PendingSession* p = launch(u"Mi tienda"_s, Source::codex);
    ASSERT_TRUE(p && p->terminal());
    show(p);
    EXPECT_EQ(detail->content(), PendingDetail::Content::running);
    ASSERT_TRUE(detail->recoverButton());
    EXPECT_EQ(detail->recoverButton()->text(), u"Recuperar contexto"_s);
    EXPECT_TRUE(detail->terminalAreaSlot());
    EXPECT_FALSE(detail->reopenButton());

    // Closed while the window still holds another terminal: the bar.
    store->newTerminal(TerminalKind::shell, folder);
    store->close(p->terminal());
    ASSERT_TRUE(waitFor([&] { return detail->content() == PendingDetail::Content::bar; }));
    EXPECT_FALSE(detail->recoverButton());
    ASSERT_TRUE(detail->reopenButton());
    EXPECT_EQ(detail->reopenButton()->text(), u"Abrir Codex aquí"_s);
    EXPECT_FALSE(detail->forgetButton());

    // Nothing left in the window: the empty view.
    for (TerminalSession* t : store->mainWindow()->workspace()->tabs())
        store->close(t);
    flushDeletes();
    // The view is rebuilt when the launch's terminal changes; the window's
    // terminals alone do not change it, so build it again as the window would.
    show(p);
    EXPECT_EQ(detail->content(), PendingDetail::Content::empty);
    ASSERT_TRUE(detail->reopenButton() && detail->forgetButton());
    EXPECT_EQ(detail->reopenButton()->text(), u"Abrir Codex en esta carpeta"_s);

    // Opening again gives the running case back.
    detail->reopenButton()->click();
    ASSERT_TRUE(waitFor([&] { return p->terminal() != nullptr; }));
    // The view built by the last show() has followed the launch by itself; it was not built again
    // after the click.
    EXPECT_EQ(detail->content(), PendingDetail::Content::running);
    EXPECT_TRUE(questions.isEmpty());
}

// Forgetting a launch takes it off the list without a question and leaves the project folder
// alone, with LEEME.md as the witness. No second terminal is opened here, so closing the only one
// leads straight to the empty view.
TEST_F(Pending, QuitarDeLaListaAsksNothing)
{
    PendingSession* p = launch(u"Pasajera"_s, Source::claude);
    ASSERT_TRUE(p);
    store->close(p->terminal());
    flushDeletes();
    show(p);
    ASSERT_EQ(detail->content(), PendingDetail::Content::empty);
    detail->forgetButton()->click();
    EXPECT_TRUE(store->pending().isEmpty());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(QFileInfo(folder + u"/LEEME.md"_s).exists());
}

TEST_F(Pending, RecoverContextTypesOnlyIntoARunningTool)
{
    PendingSession* p = launch(u"En marcha"_s, Source::claude);
    ASSERT_TRUE(p && p->terminal());
    TerminalSession* t = p->terminal();
    ASSERT_TRUE(shows(*t, u"LISTO"_s));
    ASSERT_TRUE(waitFor([&] { return t->busy(); }));
    show(p);
    detail->recoverButton()->click();
    EXPECT_TRUE(waitFor([&] { return received().contains(u"Archivos en la carpeta: LEEME.md"_s); }))
        << received().toStdString();

    // At the shell's prompt nothing is typed: a notice says why.
    writeFile(Paths::home() + u"/salir"_s, "");
    detail.reset();
    PendingSession* q = launch(u"En la shell"_s, Source::codex);
    ASSERT_TRUE(q && q->terminal() && q != p);
    TerminalSession* shell = q->terminal();
    // Both parts are needed: the shell may also be idle before the tool has started, and the
    // prompt shows that it is ready for input.
    ASSERT_TRUE(waitFor([&] { return !shell->busy() && screenText(*shell).contains(u"$ "_s); }))
        << qPrintable(screenText(*shell));
    show(q);
    detail->recoverButton()->click();
    ASSERT_TRUE(waitFor([&] { return store->notice().has_value(); }));
    EXPECT_TRUE(store->notice()->startsWith(u"No se escribió nada"_s));
    // The condition is never true, so the whole time passes. Text typed late would then be on the
    // screen for the next check.
    waitFor([] { return false; }, 600); // past a paste's submit delay
    EXPECT_FALSE(screenText(*shell).contains(u"Archivos en la carpeta"_s)) << qPrintable(screenText(*shell));
}

// Saves six pictures, three contents in two palettes, such as lanzamiento-barra-oscuro.png in the
// build folder. Only the saving is checked; no pixels are compared.
TEST_F(Pending, RendersItsThreeCasesInBothLooks)
{
    writeFile(Paths::home() + u"/salir"_s, "");
    PendingSession* p = launch(u"Página de mi tienda"_s, Source::claude);
    ASSERT_TRUE(p);
    const auto save = [&](const QString& name) {
        for (const auto& [palette, look] :
             {std::pair{Palettes::light(), u"claro"_s}, std::pair{Palettes::dark(), u"oscuro"_s}}) {
            // Set before show(), so the view is built under the palette it is drawn with.
            QApplication::setPalette(palette);
            show(p);
            QTest::qWait(30);
            EXPECT_TRUE(detail->grab().save(QStringLiteral(QV_BINARY_DIR) + u"/lanzamiento-"_s + name + u'-' + look
                                            + u".png"_s));
        }
    };
    save(u"terminal"_s);
    store->newTerminal(TerminalKind::shell, folder);
    // The shell opened just above keeps the window from being empty, which gives the bar. Closing
    // the remaining tabs further down gives the empty view.
    store->close(p->terminal());
    flushDeletes();
    save(u"barra"_s);
    for (TerminalSession* t : store->mainWindow()->workspace()->tabs())
        store->close(t);
    flushDeletes();
    save(u"vacia"_s);
}

} // namespace
