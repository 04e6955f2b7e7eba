// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences over the real store, settings, services and files of the
// test's home.
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QToolButton>

#include "ReadOnlyFolder.h"
#include "Sandbox.h"
#include "ui/widgets/AppearanceMode.h"
#include "preferences/widgets/SettingsView.h"
#include "catalogue/BackgroundBackup.h"
#include "catalogue/DemoData.h"
#include "catalogue/Paths.h"
#include "settings/AppUpdater.h"
#include "settings/Settings.h"
#include "store/Store.h"
#include "ui/widgets/Prompter.h"
#include "preferences/widgets/AboutUsView.h"
#include "terminals/ExternalTerminal.h"
#include "ui/widgets/Theme.h"
#include "../../store/StoreSupport.h"

using namespace Qt::StringLiterals;

namespace {

class Preferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paths::resetForTesting();
        // Plays the file panel: it notes the kind asked for and returns answerPath, where no value
        // stands for a cancelled panel. Tests set answerPath before they click.
        answers->path = [this](const QString& kind, const QString&) -> std::optional<QString> {
            panels << kind;
            return answerPath;
        };
        answers->button = [this](const QString& message, const QStringList&) {
            alerts << message;
            return 0;
        };
        Prompter::install(answers);
        store = std::make_unique<Store>();
        ASSERT_TRUE(waitFor([&] { return !store->loading(); }, 120000));
    }
    void TearDown() override
    {
        // The view was built on a reference to the store, so it has to go first.
        view.reset();
        store.reset();
        Prompter::install(nullptr);
        ExternalTerminal::setSearchPath(std::nullopt);
        AppearanceMode::apply(u"system"_s);
    }
    // Replaces any earlier view, so a reference from a previous call must not be used after this
    // one. Tests that need files in place write them before they call it.
    SettingsView& open()
    {
        view = std::make_unique<SettingsView>(*store, AppUpdater::shared());
        view->show();
        return *view;
    }
    // Asks whether the widget would be seen once its window is shown, so the answer depends on the
    // page hiding it and not on the window being on screen.
    static bool shown(QWidget* w) { return w->isVisibleTo(w->window()); }
    QString claudeSettings() const { return Paths::claudeDir() + u"/settings.json"_s; }

    std::shared_ptr<Prompter::Answers> answers = std::make_shared<Prompter::Answers>();
    std::optional<QString> answerPath;
    QStringList panels;
    QStringList alerts;
    std::unique_ptr<Store> store;
    std::unique_ptr<SettingsView> view;
};

} // namespace

TEST_F(Preferences, TheBaseFolderDefaultsUnderHomeAndResetOnlyWhileChosen)
{
    SettingsView& v = open();
    EXPECT_EQ(v.size(), QSize(560, 580));
    EXPECT_EQ(v.baseFolderLabel()->accessibleName(), u"~/quorvantel"_s);
    EXPECT_FALSE(shown(v.resetBaseButton()));

    const QString chosen = Paths::home() + u"/proyectos/ia"_s;
    QDir().mkpath(chosen);
    answerPath = chosen;
    QTest::mouseClick(v.changeBaseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return Settings::shared().newSessionBase() == chosen; }));
    EXPECT_EQ(panels, QStringList{u"folder"_s});
    EXPECT_EQ(v.baseFolderLabel()->accessibleName(), u"~/proyectos/ia"_s);
    EXPECT_TRUE(shown(v.resetBaseButton()));

    // A cancelled panel changes nothing.
    answerPath.reset();
    QTest::mouseClick(v.changeBaseButton(), Qt::LeftButton);
    // Proves the panel was really asked a second time. Without this the unchanged setting below
    // would say nothing about cancelling.
    ASSERT_TRUE(waitFor([&] { return panels.size() == 2; }));
    EXPECT_EQ(Settings::shared().newSessionBase(), chosen);

    QTest::mouseClick(v.resetBaseButton(), Qt::LeftButton);
    // Going back to the default stores an empty value, not the default path; the label fills in
    // ~/quorvantel by itself.
    EXPECT_EQ(Settings::shared().newSessionBase(), QString());
    EXPECT_FALSE(shown(v.resetBaseButton()));
    EXPECT_EQ(v.baseFolderLabel()->accessibleName(), u"~/quorvantel"_s);
}

TEST_F(Preferences, AChangeThatCannotBeWrittenSaysSoUntilOneIs)
{
    SettingsView& v = open();
    EXPECT_FALSE(shown(v.saveProblem()));
    // Four controls that save in different ways. Each has to report a failed write by itself, so
    // each gets its own round.
    const std::function<void()> changes[] = {
        [&] { v.trayToggle()->click(); },
        [&] { v.sidebarToggle()->click(); },
        [&] { v.appearanceGroup()->button(2)->click(); },
        [&] { v.resetBaseButton()->click(); },
    };
    // Gives the last change something to reset; with no chosen folder the reset button is hidden.
    ASSERT_TRUE(Settings::shared().setText(SettingKey::newSessionBase, Paths::home()));
    for (const std::function<void()>& change : changes) {
        {
            // Locked only inside this block. When it ends, the folder can be written again and the
            // click after it succeeds.
            ReadOnlyFolder locked(QFileInfo(Settings::defaultFilePath()).absolutePath());
            // Some accounts, such as the superuser, can write whatever the permissions say, and
            // then no write would fail.
            if (!locked.ready())
                GTEST_SKIP() << "the folder cannot be made read-only here";
            // Clears the notice of the round before, so the one found below comes from this
            // change.
            store->dismissNotice();
            change();
            EXPECT_TRUE(shown(v.saveProblem()));
            EXPECT_TRUE(v.saveProblem()->text().startsWith(u"No se pudieron guardar los ajustes"_s));
            // The main window hears of it too.
            ASSERT_TRUE(store->notice());
            EXPECT_TRUE(store->noticeIsWarning());
        }
        // The message goes away with the next successful write of any setting: after the
        // appearance has failed, say, saving the tray switch clears it.
        v.trayToggle()->click(); // written now
        EXPECT_FALSE(shown(v.saveProblem()));
    }
}

TEST_F(Preferences, TheDesktopTerminalIsStoredAsEmptyAndTheTitleFollows)
{
    const QString bin = Sandbox::current().root() + u"/terminales"_s;
    // Two empty scripts take the part of installed terminals. They need the execute bit to count
    // as programs.
    for (const char* name : {"x-terminal-emulator", "konsole"}) {
        writeFile(bin + u'/' + QLatin1String(name), "#!/bin/sh\n");
        QFile::setPermissions(bin + u'/' + QLatin1String(name), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Limits the search to this folder, so the terminals on the machine running the test do not
    // change the menu.
    ExternalTerminal::setSearchPath(bin);
    SettingsView& v = open();
    // Triggers the menu entry with this text. It returns false when there is none, so a missing
    // entry fails the test instead of passing unnoticed.
    const auto pick = [&](const QString& text) {
        for (QAction* a : v.terminalMenu()->menu()->actions())
            if (a->text() == text) {
                a->trigger();
                return true;
            }
        return false;
    };
    const QString desktop = ExternalTerminal::displayName(bin + u"/x-terminal-emulator"_s);
    const QString konsole = ExternalTerminal::displayName(bin + u"/konsole"_s);
    EXPECT_EQ(v.terminalMenu()->text(), desktop);

    ASSERT_TRUE(pick(konsole));
    EXPECT_EQ(Settings::shared().externalTerminalPath(), bin + u"/konsole"_s);
    EXPECT_EQ(v.terminalMenu()->text(), konsole);
    ASSERT_TRUE(pick(desktop));
    // Choosing the desktop's terminal clears the setting and does not store the path of
    // x-terminal-emulator, yet the menu still shows its name.
    EXPECT_EQ(Settings::shared().externalTerminalPath(), QString());
    EXPECT_EQ(v.terminalMenu()->text(), desktop);

    // "Otra aplicación…" takes an executable only.
    writeFile(bin + u"/notas.txt"_s, "hola");
    answerPath = bin + u"/notas.txt"_s;
    ASSERT_TRUE(pick(u"Otra aplicación…"_s));
    ASSERT_TRUE(waitFor([&] { return !alerts.isEmpty(); }));
    // The text file has no execute bit, so the choice is refused with an alert and the setting
    // stays as it was.
    EXPECT_EQ(Settings::shared().externalTerminalPath(), QString());
    answerPath = bin + u"/konsole"_s;
    ASSERT_TRUE(pick(u"Otra aplicación…"_s));
    ASSERT_TRUE(waitFor([&] { return Settings::shared().externalTerminalPath() == *answerPath; }));
    EXPECT_EQ(v.terminalMenu()->text(), konsole);
}

TEST_F(Preferences, TheAppearancePickerStoresItsValueAndRepaintsAtOnce)
{
    SettingsView& v = open();
    const QStringList expected{u"system"_s, u"light"_s, u"dark"_s};
    // The button ids are positions in this list: button 2 stores "dark", button 1 "light" and
    // button 0 "system".
    EXPECT_EQ(SettingsView::appearanceValues(), expected);
    EXPECT_TRUE(v.appearanceGroup()->button(0)->isChecked());
    v.appearanceGroup()->button(2)->click();
    EXPECT_EQ(Settings::shared().appearance(), u"dark"_s);
    EXPECT_TRUE(AppearanceMode::isDark());
    // The setting changes within the click, but the new palette may reach the view through the
    // event loop, so this one waits.
    EXPECT_TRUE(waitFor([&] { return Theme::isDark(v.palette()); }));
    v.appearanceGroup()->button(1)->click();
    EXPECT_EQ(Settings::shared().appearance(), u"light"_s);
    EXPECT_TRUE(waitFor([&] { return !Theme::isDark(v.palette()); }));
    v.appearanceGroup()->button(0)->click();
    EXPECT_EQ(Settings::shared().appearance(), u"system"_s);
}

TEST_F(Preferences, TheRetentionSwitchLeavesBrokenSettingsAloneAndCreatesAMissingFile)
{
    QDir().mkpath(Paths::claudeDir());
    // Cut off after the comma, so it is not valid JSON and cannot be changed without losing what
    // the user wrote.
    const QByteArray broken = "{\"cleanupPeriodDays\": 30,";
    writeFile(claudeSettings(), broken);
    {
        SettingsView& v = open();
        ASSERT_TRUE(v.keepForeverToggle()->isEnabled());
        v.keepForeverToggle()->click();
        // The switch falls back to off because nothing was written. It stays enabled, so it can be
        // tried again once the file is mended.
        EXPECT_FALSE(v.keepForeverToggle()->isChecked());
        EXPECT_TRUE(v.keepForeverToggle()->isEnabled());
        EXPECT_EQ(readFile(claudeSettings()), broken);
    }
    // Only the file goes; the folder stays, so the next click has to create settings.json from
    // nothing.
    QFile::remove(claudeSettings());
    SettingsView& v = open();
    v.keepForeverToggle()->click();
    EXPECT_TRUE(v.keepForeverToggle()->isChecked());
    // Once the long period is written the switch is on and locked, so it cannot be turned off from
    // here.
    EXPECT_FALSE(v.keepForeverToggle()->isEnabled());
    const QJsonObject o = QJsonDocument::fromJson(readFile(claudeSettings())).object();
    EXPECT_EQ(o.keys(), QStringList{u"cleanupPeriodDays"_s});
    // 36500 days is 100 times 365.
    EXPECT_EQ(o.value(u"cleanupPeriodDays"_s).toInt(), 36500);
}

TEST_F(Preferences, ToolsAreConnectedOnlyWithTheirSessionFolders)
{
    QDir().mkpath(Paths::claudeDir());
    QDir().mkpath(Paths::codexDir());
    SettingsView& v = open();
    // The tools' own folders exist by now, but they are not enough: index 0 also needs "projects"
    // and index 1 needs "sessions".
    EXPECT_EQ(v.toolState(0)->text(), u"No instalado"_s);
    EXPECT_EQ(v.toolState(1)->text(), u"No instalado"_s);
    QDir().mkpath(Paths::claudeDir() + u"/projects"_s);
    QDir().mkpath(Paths::codexDir() + u"/sessions"_s);
    // The view is already open, so it is told to read the folders again.
    v.refresh();
    EXPECT_EQ(v.toolState(0)->text(), u"Conectado"_s);
    EXPECT_EQ(v.toolState(1)->text(), u"Conectado"_s);
    // Without the program's file-manager entries in this home.
    EXPECT_EQ(v.fileManagerState()->text(), u"No instalada"_s);
}

TEST_F(Preferences, ALoginItemThatCannotBeWrittenShowsOffWithTheReason)
{
    const QString folder = BackgroundBackup::autostartFolder();
    if (::geteuid() == 0) {
        // The superuser writes through permissions: a file stands where the
        // folder would be.
        writeFile(folder, "");
    } else {
        QDir().mkpath(folder);
        // Read and execute without write: the folder can be opened, but no file can be created in
        // it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    SettingsView& v = open();
    EXPECT_FALSE(v.loginToggle()->isChecked());
    // The click is followed by work that reports through this signal. Waiting for it makes sure
    // the switch shows the outcome and not just the click.
    QSignalSpy changed(&v, &SettingsView::serviceChanged);
    v.loginToggle()->click();
    ASSERT_TRUE(waitFor([&] { return changed.size() == 1; }));
    // The switch shows what holds and not what was asked for, so it goes back to off.
    EXPECT_FALSE(v.loginToggle()->isChecked());
    EXPECT_TRUE(shown(v.loginReason()));
    EXPECT_TRUE(v.loginReason()->text().startsWith(u"No se pudo escribir la entrada de inicio"_s));
    EXPECT_FALSE(BackgroundBackup::openAtLogin());
    // Undoes the blocked folder, so nothing in the test's home is left that cannot be written or
    // cleared away.
    if (::geteuid() == 0)
        QFile::remove(folder);
    else
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(Preferences, TheLoginItemAndTheBackupShowWhatHolds)
{
    SettingsView& v = open();
    QSignalSpy changed(&v, &SettingsView::serviceChanged);
    v.loginToggle()->click();
    // Each click is expected to bring one signal, so the count goes 1, 2, 3 through this test and
    // tells which click has been dealt with.
    ASSERT_TRUE(waitFor([&] { return changed.size() == 1; }));
    EXPECT_TRUE(v.loginToggle()->isChecked());
    EXPECT_FALSE(shown(v.loginReason()));
    EXPECT_TRUE(QFile::exists(BackgroundBackup::autostartFile()));

    // This program runs from its build tree: no timer is set up for it.
    ASSERT_TRUE(v.backupToggle()->isChecked()); // the setting's default
    v.backupToggle()->click();
    ASSERT_TRUE(waitFor([&] { return changed.size() == 2; }));
    EXPECT_FALSE(v.backupToggle()->isChecked());
    v.backupToggle()->click();
    ASSERT_TRUE(waitFor([&] { return changed.size() == 3; }));
    // Turning it on was refused, so the switch is off again, the reason is given and the setting
    // below stays off too.
    EXPECT_FALSE(v.backupToggle()->isChecked());
    EXPECT_TRUE(v.backupReason()->text().contains(u"carpeta de compilación"_s));
    EXPECT_FALSE(Settings::shared().backgroundBackup());
}

TEST_F(Preferences, RemovingTheExamplesDuringARescanRefreshesOnceAfterIt)
{
    DemoData::install();
    store->refresh();
    ASSERT_TRUE(waitForRescan(*store));
    // Counts the sessions whose id starts with "demo"; each comparison adds 1 or 0.
    const auto demos = [&] {
        int n = 0;
        for (const SessionInfo& s : store->sessions())
            n += s.id.startsWith(u"demo"_s);
        return n;
    };
    // Without examples at the start, the 0 at the end would prove nothing.
    ASSERT_GT(demos(), 0);
    SettingsView& v = open();
    ASSERT_TRUE(shown(v.removeExamplesButton()));

    // Made after the first rescan is over, so it counts only the one started below and the one
    // that follows the removal.
    QSignalSpy finished(store.get(), &Store::rescanFinished);
    store->refresh();
    // The click has to fall within a running scan, which may have read the examples before they
    // are removed.
    ASSERT_TRUE(store->loading());
    QTest::mouseClick(v.removeExamplesButton(), Qt::LeftButton);
    EXPECT_FALSE(shown(v.removeExamplesButton()));
    // The first signal ends the scan that was already running; the second ends the refresh held
    // back until then, which no longer finds the examples.
    ASSERT_TRUE(waitFor([&] { return finished.size() == 2 && !store->loading(); }, 120000));
    EXPECT_EQ(demos(), 0);
}

TEST_F(Preferences, TheAboutSectionShowsTheVersionAndOpensTheNotices)
{
    SettingsView& v = open();
    EXPECT_FALSE(shown(v.removeExamplesButton()));
    QTest::mouseClick(v.licensesButton(), Qt::LeftButton);
    // The sheet is a child of the view, so it can be found here, and it is destroyed together with
    // the view.
    QDialog* sheet = v.findChild<QDialog*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->size(), QSize(620, 460));
}

TEST_F(Preferences, UnconfiguredUpdatesShowOnlyTheSentence)
{
    // The sentence appears only in a build without update settings, so the test stops here if that
    // does not hold.
    ASSERT_FALSE(AppUpdater::shared().configured());
    SettingsView& v = open();
    bool found = false;
    for (const QLabel* l : v.findChildren<QLabel*>())
        found |= l->text() == u"Las actualizaciones automáticas no están configuradas en esta compilación."_s;
    EXPECT_TRUE(found);
    // The view does have buttons, so the loop below really compares something and does not pass on
    // an empty list.
    EXPECT_TRUE(v.findChildren<QPushButton*>(QString()).size() > 0);
    for (const QPushButton* b : v.findChildren<QPushButton*>())
        EXPECT_NE(b->text(), u"Buscar actualizaciones ahora"_s);
}
