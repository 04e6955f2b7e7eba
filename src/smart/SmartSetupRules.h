// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "catalogue/SessionInfo.h"
#include "launch/Models.h"
#include "smart/SmartRecords.h"

// The rules of the smart modes' part of the new-session sheet: which tool
// choice sets which engines, when the missing-tool warning shows, and the
// entries of a model choice. The sheet owns the two engines; nothing here
// keeps state or reads the store.
namespace SmartSetupRules {

struct Installed
{
    bool claude = false;
    bool codex = false;

    friend bool operator==(const Installed&, const Installed&) = default;
};

struct Engines
{
    Engine complex;
    Engine simple;

    friend bool operator==(const Engines&, const Engines&) = default;
};

// "Tareas complejas con" (mixto) or "Herramienta" (ahorro).
QString toolGroupTitle(SmartMode mode);
// The note under the mixed mode's tool choice.
QString handOverNote();
// The line shown while a chosen route uses a missing tool.
QString missingToolWarning();

// Choosing tool `source` in the tool group. Mixto: complex on that tool
// with its own model, simple on the other tool with its proposed simple
// model. Ahorro: both on that tool, simple with its proposed model.
Engines chooseTool(SmartMode mode, Source source);
// The tool group's selected choice: the complex engine's tool (a ChatGPT
// engine selects neither).
std::optional<Source> chosenTool(const Engine& complex);
// The family shown in "Tareas simples con".
Family simpleFamily(const Engine& simple);
// Whether a route runs on a tool that is not installed (ChatGPT never
// counts as missing).
bool showsWarning(const Installed& installed, const Engine& complex, const Engine& simple);

// One line of a model choice: a choosable model or a section heading.
struct PickerEntry
{
    enum class Kind { model, section };
    Kind kind = Kind::model;
    QString text;
    QString value; // the model id written when chosen; "" for the default

    friend bool operator==(const PickerEntry&, const PickerEntry&) = default;
};

// The entries of a model choice for `source` over `catalogue`: the default
// entry (`defaultOption`'s label, value ""), the tool's section ("Claude"
// or "ChatGPT · Codex") with the main models, then "Más modelos" when the
// catalogue has further ones. A `current` id that none of them holds
// (an older id, a changed Codex cache) is listed as its own entry right
// after the default one, so it stays chosen until the user picks another.
QList<PickerEntry> pickerEntries(Source source, const QList<Models::Option>& catalogue,
                                 const Models::Option& defaultOption, const QString& current);
// The tool's catalogue: Models::claude() for Claude, Models::codex() else.
QList<Models::Option> catalogue(Source source);
// The index of the entry whose value is `current`.
int entryIndex(const QList<PickerEntry>& entries, const QString& current);

} // namespace SmartSetupRules
