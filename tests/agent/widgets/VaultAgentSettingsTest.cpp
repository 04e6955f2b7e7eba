// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "Palettes.h"
#include "ReadOnlyFolder.h"
#include "Sandbox.h"
#include "agent/VaultAgentServer.h"
#include "agent/widgets/AgentApproval.h"
#include "agent/widgets/VaultAgentSettings.h"
#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "settings/Settings.h"
#include "vault/VaultModel.h"

using namespace Qt::StringLiterals;

namespace {

// A vault in the sandbox, with or without its quick-unlock file, and a
// private server on the sandbox's socket.
struct Section
{
    // The view is built from `settings`, `server` and `model`, so it is declared last: members are
    // destroyed in reverse order, and the view goes before the objects it was given.
    Settings settings{Sandbox::current().config() + u"/prueba.json"_s};
    // The unlock callback hands back an empty item list at once, so no test here opens a vault or
    // waits for a prompt.
    VaultAgentServer server{Sandbox::current().support() + u"/agentes.sock"_s, AgentApproval::approver(),
                            [](const QString&) -> VaultAgentServer::UnlockResult { return QList<VaultItem>{}; }};
    std::unique_ptr<VaultModel> model;
    std::unique_ptr<VaultAgentSettings> view;

    // `fingerprint` decides whether the quick-unlock file is written. False does not delete one
    // that an earlier section left in the same sandbox, so a test that needs it gone has to remove
    // it first.
    explicit Section(bool fingerprint)
    {
        Paths::resetForTesting();
        const VaultStorage storage(Sandbox::current().support() + u"/vault"_s, 1000, 1000);
        // QFile does not create parent folders, so the vault folder must exist before the file
        // below is opened.
        QDir().mkpath(Sandbox::current().support() + u"/vault"_s);
        if (fingerprint) {
            // The file's presence is enough for the section to count the fingerprint as set up, so
            // its content is an empty object. It is closed at the end of this block, before the
            // model is built.
            QFile f(storage.biometricPath());
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{}");
        }
        VaultPlatform p;
        // A do-nothing watcher keeps the model in these tests apart from the desktop's real
        // events.
        p.watchSystemEvents = [](VaultModel&) {};
        model = std::make_unique<VaultModel>(storage, p);
        view = std::make_unique<VaultAgentSettings>(*model, server, settings);
    }
};

} // namespace

TEST(VaultAgentSettings, TheToggleNeedsTheFingerprintToSwitchOn)
{
    Section without(false);
    EXPECT_FALSE(without.view->toggle()->isChecked());
    EXPECT_FALSE(without.view->toggle()->isEnabled());
    // The view is not shown in these tests, so `isVisible()` would be false for its children
    // whatever their state. `isHidden()` tells whether the widget itself was hidden.
    EXPECT_FALSE(without.view->setupCaption()->isHidden());
    EXPECT_EQ(without.view->setupCaption()->text(), u"Primero activa la huella: cada uso se aprueba con tu huella."_s);
}

// Two sections share one settings file and one socket path. The first switches access on and
// stores it; the second starts from that stored choice with the fingerprint file gone.
TEST(VaultAgentSettings, SwitchingSyncsTheServerAndCanAlwaysSwitchOff)
{
    const QString socket = Sandbox::current().support() + u"/agentes.sock"_s;
    {
        Section with(true);
        EXPECT_TRUE(with.view->toggle()->isEnabled());
        EXPECT_TRUE(with.view->setupCaption()->isHidden());
        // `click()` does nothing on a disabled button, so the checks after it depend on the toggle
        // being enabled.
        with.view->toggle()->click();
        EXPECT_TRUE(with.settings.vaultAgentAccess());
        EXPECT_TRUE(with.server.listening());
        EXPECT_TRUE(QFileInfo::exists(socket));
        // Frees the socket path, which the second section's server listens on later.
        with.server.stop();
    }
    // The fingerprint gone while access is on: switching off still works.
    QFile::remove(VaultStorage(Sandbox::current().support() + u"/vault"_s, 1000, 1000).biometricPath());
    // Nothing is switched on here: the checked state comes from the settings file the first
    // section wrote.
    Section gone(false);
    EXPECT_TRUE(gone.view->toggle()->isChecked());
    // Without the fingerprint the toggle stays enabled as long as access is on. Once the click
    // below turns access off, both conditions are missing and it ends up disabled.
    EXPECT_TRUE(gone.view->toggle()->isEnabled());
    // Starts the server from the stored setting, so that the click below has a listening server to
    // stop and a socket to remove.
    gone.server.sync(gone.settings);
    EXPECT_TRUE(gone.server.listening());
    gone.view->toggle()->click();
    EXPECT_FALSE(gone.settings.vaultAgentAccess());
    EXPECT_FALSE(gone.server.listening());
    EXPECT_FALSE(QFileInfo::exists(socket));
    EXPECT_FALSE(gone.view->toggle()->isEnabled());
}

TEST(VaultAgentSettings, AChoiceThatCannotBeStoredSaysSoUntilOneIs)
{
    Section with(true);
    EXPECT_TRUE(with.view->saveProblem()->isHidden());
    {
        // The lock lasts until the end of this block. The first click falls inside it and cannot
        // be saved; the second comes after it and can.
        ReadOnlyFolder locked(Sandbox::current().config());
        // If the folder stayed writable the save would succeed and there would be no problem to
        // show, so the test is skipped.
        if (!locked.ready())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        with.view->toggle()->click();
        EXPECT_TRUE(with.settings.vaultAgentAccess()); // counts for this run
        EXPECT_FALSE(with.view->saveProblem()->isHidden());
        EXPECT_TRUE(with.view->saveProblem()->text().startsWith(u"No se pudieron guardar los ajustes"_s));
    }
    // This click both flips the choice back to off and stores it, and that successful save is what
    // clears the message.
    with.view->toggle()->click();
    EXPECT_FALSE(with.settings.vaultAgentAccess());
    EXPECT_TRUE(with.view->saveProblem()->isHidden());
    with.server.stop();
}

TEST(VaultAgentSettings, InstallsAndRemovesTheCommandInBothTools)
{
    const QString home = QDir::homePath();
    // Both tools' folders are in place before the section is made, and the button text below names
    // both tools.
    QDir().mkpath(home + u"/.claude"_s);
    QDir().mkpath(home + u"/.codex"_s);
    Section s(true);
    ASSERT_FALSE(s.view->installButton()->isHidden());
    EXPECT_EQ(s.view->installButton()->text(), u"Instalar el comando /boveda en Claude y Codex"_s);
    // Installing finishes inside `click()`: the checks follow directly, with no event loop run in
    // between.
    s.view->installButton()->click();
    EXPECT_EQ(s.view->installed(), (QStringList{u"Claude"_s, u"Codex"_s}));
    EXPECT_TRUE(s.view->installButton()->isHidden());
    EXPECT_TRUE(s.view->installedCaption()->text().startsWith(u"Instalado en Claude y Codex. "_s));
    EXPECT_TRUE(QFileInfo::exists(Paths::support() + u"/bin/boveda"_s));

    // A section made later finds what is installed.
    Section again(true);
    // The new section was not told of the click on `s`, so its list has to come from what is on
    // disk.
    EXPECT_EQ(again.view->installed(), (QStringList{u"Claude"_s, u"Codex"_s}));
    again.view->removeButton()->click();
    EXPECT_TRUE(again.view->installed().isEmpty());
    EXPECT_FALSE(again.view->installButton()->isHidden());
}

TEST(VaultAgentSettings, AfterALanguageChangeTheInstalledCommandStillNeedsRemoving)
{
    const QString home = QDir::homePath();
    QDir().mkpath(home + u"/.claude"_s);
    QDir().mkpath(home + u"/.codex"_s);
    // The language is shared by the whole process, so it is kept here and put back at the end for
    // the tests that follow.
    const QString before = L10n::language();
    L10n::setLanguage(u"es"_s);
    {
        Section spanish(true);
        spanish.view->installButton()->click();
        ASSERT_EQ(spanish.view->installed(), (QStringList{u"Claude"_s, u"Codex"_s}));
    }
    // These paths carry the Spanish command name. They are written out in full so that the last
    // loop can check that removal under English reaches these same files.
    const QStringList spanishSkills = {home + u"/.claude/skills/boveda/SKILL.md"_s,
                                       home + u"/.codex/skills/boveda/SKILL.md"_s};
    for (const QString& skill : spanishSkills)
        ASSERT_TRUE(QFileInfo::exists(skill)) << skill.toStdString();

    // In English the Spanish skills still count as the program's: the
    // section offers to remove them, not to install anew.
    L10n::setLanguage(u"en"_s);
    Section english(true);
    EXPECT_EQ(english.view->installed(), (QStringList{u"Claude"_s, u"Codex"_s}));
    EXPECT_TRUE(english.view->installButton()->isHidden());
    ASSERT_FALSE(english.view->removeButton()->isHidden());
    english.view->removeButton()->click();
    EXPECT_TRUE(english.view->installed().isEmpty());
    EXPECT_FALSE(english.view->installButton()->isHidden());
    for (const QString& skill : spanishSkills)
        EXPECT_FALSE(QFileInfo::exists(skill)) << skill.toStdString();
    L10n::setLanguage(before);
}

// The section before and after installing, light and dark, into
// QV_RENDER_DIR when set.
TEST(VaultAgentSettings, Renders)
{
    // Empty when the variable is unset: the section is still drawn and checked for a null image,
    // but nothing is saved.
    const QString dir = qEnvironmentVariable("QV_RENDER_DIR");
    QDir().mkpath(QDir::homePath() + u"/.claude"_s);
    Section s(false);
    // The order matters, since installing happens on entering the second state and is not undone.
    // Two states by two palettes give four images, the last being
    // agent-settings-installed-dark.png.
    for (const char* state : {"empty", "installed"}) {
        // Wrapped in QLatin1String to compare the text; `==` on the bare pointers would compare
        // addresses.
        if (QLatin1String(state) == QLatin1String("installed"))
            s.view->installButton()->click();
        for (const auto& [name, palette] :
             {std::pair{"light", Palettes::light()}, std::pair{"dark", Palettes::dark()}}) {
            s.view->setPalette(palette);
            s.view->setAutoFillBackground(true);
            // The height is asked for again each round because installing hides some widgets and
            // shows others.
            s.view->resize(420, s.view->sizeHint().height());
            const QImage image = s.view->grab().toImage();
            EXPECT_FALSE(image.isNull());
            if (!dir.isEmpty()) {
                // `save()` does not create folders, so the one named by the variable must already
                // exist.
                EXPECT_TRUE(image.save(
                    QDir(dir).filePath(u"agent-settings-%1-%2.png"_s.arg(QLatin1String(state), QLatin1String(name)))));
            }
        }
    }
}
