// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "launch/NewSessionForm.h"
#include "settings/Settings.h"

// The new-session sheet's rules over a sandbox home: the settings' base
// folder, real folders on disk, and tool states as the store's check gives
// them.

namespace {

// Exercises the new-session form without a window: the tests set its fields or call its reactions,
// then compare the problem, folder, hint and model rows it answers with. Tool states are built by
// hand from bothSignedIn() or an empty status, so no real tool is needed. Messages are compared
// word for word with the texts here. The folder test works on real directories and on the shared
// settings, and its steps build on one another, so their order matters.
const QString kClaudeMissing = QStringLiteral(
    "Claude Code no está instalado en tu equipo. Instálalo y pulsa «Buscar de nuevo» en el aviso de la ventana "
    "principal.");
const QString kClaudeSignedOut = QStringLiteral(
    "Claude Code está instalado, pero no has iniciado sesión. Ábrelo en una terminal y entra con tu cuenta.");
const QString kCodexSignedOut =
    QStringLiteral("Codex está instalado, pero no has iniciado sesión. Ábrelo en una terminal y entra con tu cuenta.");
const QString kSmartNeedsCodex = QStringLiteral("Este modo necesita Claude Code y Codex, y falta Codex.");

// The model each tool proposes for simple requests, as the smart mode's
// defaults would.
QString proposed(Source source)
{
    // The two names differ so that a test can tell which tool the form asked about.
    return source == Source::claude ? QStringLiteral("claude-haiku-5-5") : QStringLiteral("gpt-rapido");
}

// The state in which nothing is wrong; the cases take single facts away from it.
ToolCheck::Status bothSignedIn()
{
    ToolCheck::Status s;
    s.claudePath = QStringLiteral("/usr/bin/claude");
    s.codexPath = QStringLiteral("/usr/bin/codex");
    s.claudeFolder = s.codexFolder = true;
    s.claudeSignedIn = s.codexSignedIn = true;
    return s;
}

} // namespace

TEST(NewSessionForm, ProblemsAndTheCreateButton)
{
    // The executable is gone while the data folder remains, which counts as installed but still
    // cannot start a session.
    ToolCheck::Status claudeFolderOnly = bothSignedIn();
    claudeFolderOnly.claudePath.reset();
    claudeFolderOnly.claudeSignedIn.reset();
    ToolCheck::Status unknownSignIn = bothSignedIn();
    // Unset means the sign-in could not be determined and does not block creation. The explicit
    // false set below does.
    unknownSignIn.claudeSignedIn.reset();
    ToolCheck::Status claudeSignedOut = bothSignedIn();
    claudeSignedOut.claudeSignedIn = false;
    ToolCheck::Status noCodex = bothSignedIn();
    noCodex.codexPath.reset();
    // The folder is cleared along with the path, because the folder alone would still count as
    // installed.
    noCodex.codexFolder = false;
    noCodex.codexSignedIn.reset();
    ToolCheck::Status codexSignedOut = bothSignedIn();
    codexSignedOut.codexSignedIn = false;

    using Mode = NewSessionForm::Mode;
    struct Case
    {
        const char* what;
        QString name;
        Mode mode;
        Source source;
        ToolCheck::Status tools;
        // The number of terminals already open when the form is asked.
        int terminals;
        // No value means there is nothing to report about the tools. A blank name or a full set of
        // terminals leaves it empty too.
        std::optional<QString> problem;
        bool full;
        bool canCreate;
    };
    const QString n = QStringLiteral("Tienda");
    // Creating needs a name that is not blank, no tool problem and a free terminal. In normal mode
    // the limit is reached at four: three open still allow one more. The same four do not count as
    // full in mixed mode. The smart modes need both tools, while normal mode looks only at the
    // chosen one.
    const Case cases[] = {
        {"all well", n, Mode::normal, Source::claude, bothSignedIn(), 0, std::nullopt, false, true},
        {"blank name", QStringLiteral(" \t  "), Mode::normal, Source::claude, bothSignedIn(), 0, std::nullopt, false,
         false},
        {"Claude folder without executable", n, Mode::normal, Source::claude, claudeFolderOnly, 0, kClaudeMissing,
         false, false},
        {"sign-in never determined", n, Mode::normal, Source::claude, unknownSignIn, 0, std::nullopt, false, true},
        {"explicitly signed out", n, Mode::normal, Source::claude, claudeSignedOut, 0, kClaudeSignedOut, false, false},
        {"normal mode checks only its tool", n, Mode::normal, Source::claude, noCodex, 0, std::nullopt, false, true},
        {"saving mode missing Codex", n, Mode::saving, Source::claude, noCodex, 0, kSmartNeedsCodex, false, false},
        {"mixed mode missing Codex", n, Mode::mixed, Source::claude, noCodex, 0, kSmartNeedsCodex, false, false},
        {"smart mode, Codex signed out", n, Mode::saving, Source::claude, codexSignedOut, 0, kCodexSignedOut, false,
         false},
        {"three terminals", n, Mode::normal, Source::codex, bothSignedIn(), 3, std::nullopt, false, true},
        {"four terminals", n, Mode::normal, Source::codex, bothSignedIn(), 4, std::nullopt, true, false},
        {"four terminals, smart mode", n, Mode::mixed, Source::claude, bothSignedIn(), 4, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewSessionForm form(proposed);
        form.name = c.name;
        form.setSource(c.source);
        form.setMode(c.mode);
        // The three answers are checked apart, because canCreate alone would not show which rule
        // refused.
        EXPECT_EQ(form.toolProblem(c.tools), c.problem);
        EXPECT_EQ(form.terminalsFull(c.terminals), c.full);
        EXPECT_EQ(form.canCreate(c.tools, c.terminals), c.canCreate);
    }
    // The data folder alone counts as installed: no "(no instalado)".
    EXPECT_EQ(NewSessionForm::installed(claudeFolderOnly), (NewSessionForm::Installed{true, true}));
    // The pair is Claude first, then Codex.
    EXPECT_EQ(NewSessionForm::installed(noCodex), (NewSessionForm::Installed{true, false}));
}

TEST(NewSessionForm, DefaultToolAndModelRows)
{
    ToolCheck::Status onlyCodex;
    onlyCodex.codexPath = QStringLiteral("/usr/bin/codex");
    NewSessionForm form(proposed);
    // With Codex as the one tool found, appearing moves the form to it and the model rows follow.
    form.appear(onlyCodex);
    EXPECT_EQ(form.source, Source::codex);
    ASSERT_FALSE(form.modelSections().isEmpty());
    EXPECT_EQ(form.modelSections().first().title, QStringLiteral("ChatGPT · Codex"));

    NewSessionForm none(proposed);
    none.source = Source::codex;
    // With no tool found the form falls back to Claude, even though Codex had been set before.
    none.appear(ToolCheck::Status{});
    EXPECT_EQ(none.source, Source::claude);

    // Claude: the main models, then the further ones apart.
    const QList<NewSessionForm::Section> claude = none.modelSections();
    // Stops here on a wrong count, since the lines below index both sections.
    ASSERT_EQ(claude.size(), 2);
    EXPECT_EQ(claude[0].title, QStringLiteral("Claude"));
    EXPECT_EQ(claude[1].title, QStringLiteral("Más modelos"));
    // Together with the two loops this shows that the sections split the full list: the sizes add
    // up, and the flag decides the side.
    EXPECT_EQ(claude[0].options.size() + claude[1].options.size(), Models::claude().size());
    for (const Models::Option& o : claude[0].options)
        EXPECT_FALSE(o.more) << o.id.toStdString();
    for (const Models::Option& o : claude[1].options)
        EXPECT_TRUE(o.more) << o.id.toStdString();
}

TEST(NewSessionForm, ToolAndModeReactions)
{
    NewSessionForm form(proposed);
    form.model = QStringLiteral("opus");
    form.setSource(Source::claude); // no change: the model stays
    EXPECT_EQ(form.model, QStringLiteral("opus"));
    form.setSource(Source::codex);
    // A model belongs to one tool, so a real change of tool clears it.
    EXPECT_TRUE(form.model.isEmpty());

    using Engine = NewSessionForm::Engine;
    form.setMode(NewSessionForm::Mode::saving);
    // An empty model in an engine means none was picked. Saving mode keeps both engines on Claude,
    // and the one for simple requests gets the model that proposed() returns for it.
    EXPECT_EQ(form.complex, (Engine{Source::claude, QString()}));
    EXPECT_EQ(form.simple, (Engine{Source::claude, QStringLiteral("claude-haiku-5-5")}));
    EXPECT_FALSE(form.modeDescription().isEmpty());
    form.setMode(NewSessionForm::Mode::mixed);
    EXPECT_EQ(form.complex, (Engine{Source::claude, QString()}));
    // Mixed mode moves the simple requests to Codex and asks proposed() again, so the earlier
    // Claude model does not stay.
    EXPECT_EQ(form.simple, (Engine{Source::codex, QStringLiteral("gpt-rapido")}));
    // Changed by the user, then back to normal: kept as they were.
    form.complex = Engine{Source::codex, QStringLiteral("x")};
    form.setMode(NewSessionForm::Mode::normal);
    // Returning to normal mode must not refill or clear the engines, or the user's choice would be
    // lost. Only the description becomes empty.
    EXPECT_EQ(form.complex, (Engine{Source::codex, QStringLiteral("x")}));
    EXPECT_EQ(form.simple, (Engine{Source::codex, QStringLiteral("gpt-rapido")}));
    EXPECT_TRUE(form.modeDescription().isEmpty());
}

TEST(NewSessionForm, FoldersHintsAndVersioning)
{
    const QString home = Paths::home();
    const QString base = home + QStringLiteral("/quorvantel");
    NewSessionForm form(proposed);
    form.name = QStringLiteral("Mi app: v2");
    // The colon is replaced by a hyphen in the folder name, while the typed name keeps it. The
    // text shown shortens the home folder to a tilde.
    EXPECT_EQ(form.folder(), base + QStringLiteral("/Mi app- v2"));
    EXPECT_EQ(form.folderText(), QStringLiteral("~/quorvantel/Mi app- v2"));
    EXPECT_EQ(form.chooserStart(), base);
    EXPECT_EQ(form.hint(), std::nullopt);
    EXPECT_TRUE(form.versioning());

    // The default folder exists already: said so, still versioned.
    ASSERT_TRUE(QDir().mkpath(form.folder()));
    EXPECT_EQ(form.hint(), (NewSessionForm::Hint{QStringLiteral("Esa carpeta ya existe; se usará tal como está."),
                                                 NewSessionForm::HintSymbol::info}));
    EXPECT_TRUE(form.versioning());

    // A base set in the preferences is followed while the form lives.
    ASSERT_TRUE(Settings::shared().setText(SettingKey::newSessionBase, home + QStringLiteral("/otra/")));
    EXPECT_EQ(form.folder(), home + QStringLiteral("/otra/Mi app- v2"));
    // Clearing the setting brings back the usual base, which the check after useDefaultFolder()
    // relies on.
    ASSERT_TRUE(Settings::shared().setText(SettingKey::newSessionBase, QString()));

    // Chosen folders: one holding only .DS_Store counts as empty.
    const QString onlyStore = home + QStringLiteral("/vacia");
    ASSERT_TRUE(writeFile(onlyStore + QStringLiteral("/.DS_Store"), "x"));
    const QString used = home + QStringLiteral("/usada");
    ASSERT_TRUE(writeFile(used + QStringLiteral("/index.html"), "<p>"));
    form.chooseFolder(onlyStore);
    EXPECT_EQ(form.name, QStringLiteral("Mi app: v2")); // a typed name stays
    EXPECT_EQ(form.folder(), onlyStore);
    // For a chosen folder the chooser starts in the folder that holds it, here the home folder.
    EXPECT_EQ(form.chooserStart(), home);
    EXPECT_EQ(form.hint()->text, QStringLiteral("Esa carpeta ya existe; se usará tal como está."));
    EXPECT_TRUE(form.versioning());
    form.chooseFolder(used);
    EXPECT_EQ(form.hint(),
              (NewSessionForm::Hint{
                  QStringLiteral("Se usará esa carpeta tal como está; no se le agrega nada hasta que lo pidas."),
                  NewSessionForm::HintSymbol::none}));
    // A folder that already has files in it is left without versioning, and the hint says that
    // nothing is added to it.
    EXPECT_FALSE(form.versioning());
    form.useDefaultFolder();
    EXPECT_EQ(form.folder(), base + QStringLiteral("/Mi app- v2"));
    // The default folder exists since the step above but is empty, so versioning is on again.
    EXPECT_TRUE(form.versioning());

    // A blank name takes the chosen folder's name.
    NewSessionForm blank(proposed);
    blank.name = QStringLiteral("  ");
    // The trailing slash must not count as an empty last part, or the name would stay blank.
    blank.chooseFolder(used + u'/');
    EXPECT_EQ(blank.name, QStringLiteral("usada"));

    // A handed-over folder replaces the folder and the typed name.
    form.takeHandedFolder(onlyStore);
    EXPECT_EQ(form.name, QStringLiteral("vacia"));
    EXPECT_EQ(form.customFolder, onlyStore);
}
