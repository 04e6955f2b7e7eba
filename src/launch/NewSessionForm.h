// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "catalogue/SessionInfo.h"
#include "catalogue/ToolCheck.h"
#include "launch/Models.h"

// What the new-session sheet shows and decides, without the sheet: the
// fields the user fills in, the values derived from them (the folder, the
// problem that blocks creation, the hint line, the rows of the model
// picker, whether the folder is versioned) and the reactions to a change
// of tool, mode or folder. The store's tool status and the number of
// terminals of the active window come in as arguments; the base folder is
// read from the settings at every use, so it follows them while the sheet
// is open. Nothing here touches the store, starts anything or writes.
class NewSessionForm
{
public:
    enum class Mode { normal = 0, saving = 1, mixed = 2 };

    // A tool and model of the smart modes (the smart session's engine).
    struct Engine
    {
        Source source = Source::claude;
        QString model; // empty: the tool's own current model

        friend bool operator==(const Engine&, const Engine&) = default;
    };

    struct Installed
    {
        bool claude = false;
        bool codex = false;

        friend bool operator==(const Installed&, const Installed&) = default;
    };

    enum class HintSymbol { none, info };
    struct Hint
    {
        QString text;
        HintSymbol symbol = HintSymbol::none;

        friend bool operator==(const Hint&, const Hint&) = default;
    };

    // One titled group of the "Modelo" picker; the first row, the tool's
    // default (Models::defaultOption), stands above the sections.
    struct Section
    {
        QString title;
        QList<Models::Option> options;

        friend bool operator==(const Section&, const Section&) = default;
    };

    // `simpleModel` proposes the model of simple requests for a tool (the
    // smart mode's own default); it is asked when the mode changes.
    explicit NewSessionForm(std::function<QString(Source)> simpleModel);

    // ---- fields ----
    QString name;
    Source source = Source::claude;
    QString model;
    Engine complex{Source::claude, QString()};
    Engine simple{Source::claude, QStringLiteral("claude-haiku-5-5")};
    std::optional<QString> customFolder;

    Mode mode() const { return m_mode; }

    // ---- reactions ----
    // On showing: Claude when it counts as installed, else Codex when that
    // does, else Claude.
    void appear(const ToolCheck::Status& tools);
    // Another tool empties the model (the new tool's default).
    void setSource(Source value);
    // Saving: complex Claude with its own model, simple Claude with its
    // proposed model. Mixed: complex Claude, simple Codex with its proposed
    // model. Back to normal: the engines stay as they are.
    void setMode(Mode value);
    // A folder chosen in the chooser: it fills the name only while that is
    // blank.
    void chooseFolder(const QString& folder);
    // A folder handed over from outside (the file manager, the command
    // line): it replaces the folder and whatever name was typed.
    void takeHandedFolder(const QString& folder);
    // "Volver a la carpeta predeterminada".
    void useDefaultFolder() { customFolder.reset(); }

    // ---- derived values ----
    // The name without spaces and tabs at either end.
    QString trimmedName() const;
    // NewSessionPaths::base(), without trailing slash.
    static QString base();
    // The custom folder, else the base with the folder name of the name.
    QString folder() const;
    // The folder as the row shows it: a leading home folder as "~".
    QString folderText() const;
    // Where the chooser starts: the custom folder's parent, else the base.
    QString chooserStart() const;
    // Claude: its executable or its data folder; Codex alike.
    static Installed installed(const ToolCheck::Status& tools);
    // The message that blocks creation for a missing or signed-out tool:
    // both tools in the smart modes, the chosen one in the normal mode.
    // Only the executable counts here, and only an explicit "signed out".
    std::optional<QString> toolProblem(const ToolCheck::Status& tools) const;
    // The normal mode with more than three terminals in the window.
    bool terminalsFull(int terminalsInWindow) const;
    static QString terminalsFullMessage();
    // At most one line under the folder row, or none.
    std::optional<Hint> hint() const;
    // A folder the user chose that holds anything beyond ".DS_Store" is
    // never versioned; the default folder and an empty chosen one are.
    bool versioning() const;
    // "Crear y abrir" is enabled.
    bool canCreate(const ToolCheck::Status& tools, int terminalsInWindow) const;
    // The sections of the "Modelo" picker for the chosen tool: "Claude" or
    // "ChatGPT · Codex" with the main models, then "Más modelos" when the
    // catalogue has further ones.
    QList<Section> modelSections() const;
    static QList<Section> modelSections(Source source);
    // "Claude Code", "Codex" or "ChatGPT".
    static QString toolName(Source source);
    // The description under the mode picker in a smart mode; empty in the
    // normal mode.
    QString modeDescription() const;

private:
    std::function<QString(Source)> m_simpleModel;
    Mode m_mode = Mode::normal;
};
