// SPDX-License-Identifier: GPL-3.0-or-later
// The Help menu and the update items of the application, over the real store,
// settings and services of the test's home.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPushButton>

#include "AppShellSupport.h"
#include "LoopbackHttp.h"
#include "SigningKey.h"
#include "preferences/widgets/AboutUsView.h"
#include "preferences/widgets/SettingsView.h"
#include "settings/AppUpdater.h"
#include "../../store/StoreSupport.h"

using namespace Qt::StringLiterals;

// Drives the whole application object and looks at the menus, windows and notices it produces. The
// fixture installs the prompter, builds the application, waits for its store and calls handle({});
// the tests then reach the windows through scenes(). The update test repeats those steps without
// the fixture, because its own recording answers must be installed before the application exists.
// It then serves one release from a loopback server to two updaters in turn and compares how each
// result is shown.
class HelpMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Prompter::install(std::make_shared<Prompter::Answers>());
        app = std::make_unique<QuorvantelApp>();
        // A failed assertion here skips the test body, while TearDown still runs.
        ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
        app->handle({});
    }
    void TearDown() override
    {
        // The application goes first, so the prompter is still installed while it is destroyed.
        app.reset();
        Prompter::install(nullptr);
    }
    std::unique_ptr<QuorvantelApp> app;
};

TEST_F(HelpMenu, ItsItemsOpenTheSingleAboutAndFeedbackWindows)
{
    QMenu* help = menuNamed(app->scenes().mainWindow(), u"Ayuda"_s);
    ASSERT_TRUE(help);
    QStringList texts;
    for (QAction* a : help->actions())
        texts << (a->isSeparator() ? u"-"_s : a->text());
    // Separators were written as "-", so one comparison covers the texts, their order and the
    // grouping.
    EXPECT_EQ(texts, (QStringList{u"Reportar un fallo o sugerir una mejora…"_s, u"Sobre nosotros"_s, u"-"_s,
                                  u"Sitio web de Quorvantel AI"_s, u"-"_s, u"Buscar actualizaciones…"_s}));
    for (QAction* a : help->actions())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    // This build names no update feed.
    EXPECT_FALSE(actionNamed(help, u"Buscar actualizaciones…"_s)->isEnabled());

    // Triggered twice on purpose: the second time must not add another window, so the count below
    // stays 1.
    actionNamed(help, u"Sobre nosotros"_s)->trigger();
    actionNamed(help, u"Sobre nosotros"_s)->trigger();
    ASSERT_EQ(windowsTitled(u"Sobre nosotros"_s).size(), 1);
    QWidget* about = windowsTitled(u"Sobre nosotros"_s).first();
    EXPECT_EQ(about->width(), 440);

    auto* aboutView = about->findChild<AboutUsView*>();
    ASSERT_TRUE(aboutView);
    // The button in the about window and the menu item must both lead to the same feedback window.
    aboutView->feedbackButton()->click();
    actionNamed(help, u"Reportar un fallo o sugerir una mejora…"_s)->trigger();
    ASSERT_EQ(windowsTitled(u"Enviar comentarios"_s).size(), 1);
    EXPECT_EQ(windowsTitled(u"Enviar comentarios"_s).first()->width(), 520);
}

TEST_F(HelpMenu, TheSettingsSceneIsThePreferencesForm)
{
    QWidget* w = app->scenes().open(u"settings"_s);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->findChild<SettingsView*>());
}

TEST(UpdateResults, AUserCheckAnswersInADialogAndAScheduledOneAsANotice)
{
    // The lambda captures both lists by reference: alerts grows with each dialog, buttons keeps
    // only the last set.
    QStringList alerts;
    QStringList buttons;
    auto answers = std::make_shared<Prompter::Answers>();
    answers->button = [&](const QString& message, const QStringList& b) {
        alerts << message;
        buttons = b;
        return 0;
    };
    Prompter::install(answers);
    auto app = std::make_unique<QuorvantelApp>();
    ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
    app->handle({});

    LoopbackHttp server;
    SigningKey key;
    QJsonObject release;
    release.insert(u"version"_s, u"0.2.0"_s);
    release.insert(u"page"_s, u"https://quorvantel.dev/descargas/0.2.0"_s);
    server.setReply(200, key.feed(release));
    AppUpdater::Config c;
    c.feedUrl = server.url(u"/feed.json"_s);
    c.publicKey = key.publicKey();
    c.choicesPath = Sandbox::current().config() + u"/Quorvantel AI/updates.json"_s;
    // Lower than the 0.2.0 served above, so both updaters have something to report.
    c.runningVersion = u"0.1.0"_s;
    // Short, so the automatic check falls well within the wait for the notice.
    c.firstAutomaticCheckMs = 50;
    {
        AppUpdater user(c);
        app->followUpdates(user);
        ASSERT_TRUE(waitFor([&] { return user.canCheck(); }));
        user.checkForUpdates();
        ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); }, 30000));
        EXPECT_EQ(alerts.first(), u"Hay una versión nueva"_s);
        EXPECT_EQ(buttons, (QStringList{u"OK"_s, u"Abrir página"_s}));
        // The answer to a user's check stays in the dialog and leaves no notice in the store, so
        // the one awaited later can't be left over from here.
        EXPECT_FALSE(app->store().notice().has_value());
        // Switched on only after the dialog is checked. The second updater is built from the same
        // Config, choicesPath included, and nothing below switches it on again.
        user.setAutomaticallyChecksForUpdates(true);
    }
    AppUpdater scheduled(c);
    app->followUpdates(scheduled);
    // No checkForUpdates() call this time: the notice has to come from the scheduled check.
    ASSERT_TRUE(waitFor([&] { return app->store().notice().has_value(); }, 30000));
    EXPECT_EQ(*app->store().notice(), u"Hay una versión nueva: 0.2.0 (tienes la 0.1.0)."_s);
    // Still the one dialog from the user's check; a scheduled check that also asked would make it
    // 2.
    EXPECT_EQ(alerts.size(), 1);
    app.reset();
    Prompter::install(nullptr);
}
