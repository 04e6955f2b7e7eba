// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "catalogue/SessionInfo.h"

// The model choices offered when a session is started, duplicated or
// switched: a fixed list for Claude Code, and for Codex the catalogue the
// Codex tool keeps in its own models_cache.json. Also finds the model a
// tool uses when none is chosen (its configuration, else the model named
// in its newest log) and the name to show for a model id.
//
// Every operation treats Source::claude as Claude Code and any other source
// as Codex, runs on the calling thread and reads the disk synchronously.
// Nothing here writes a file or reports an error: a missing or malformed
// file reads as "nothing found".
namespace Models {

struct Option
{
    QString id;        // handed to the tool; empty for the tool's default
    QString name;      // shown in menus and pickers
    QString detail;    // one line; may be empty
    bool more = false; // one of the further models, listed apart

    friend bool operator==(const Option&, const Option&) = default;

    // name, or "name  —  detail" when there is a detail.
    QString label() const;
};

size_t qHash(const Option& option, size_t seed = 0) noexcept;

// The Claude Code catalogue: four main models, then nine further ones.
// Built once, on first use; its details are localised in the language
// current at that moment.
const QList<Option>& claude();

// The Codex catalogue from <codex folder>/models_cache.json, read at every
// call: hidden models left out, sorted by priority (stable; no priority
// counts as 99). Empty when the file is missing or unusable.
QList<Option> codex();

// The model id the tool is configured with, else the one its newest log
// names; none when neither says.
std::optional<QString> current(Source source);

// The name to show for a model id: the first catalogue entry whose id
// equals or begins with it; for Claude Code, failing that, the first entry
// whose name begins with the id and a blank (family aliases such as
// "opus"); else the id itself.
QString displayName(const QString& id, Source source);

// The default choice: empty id, "Predeterminado (recomendado)", and as
// detail the display name of current(), or "modelo actual".
Option defaultOption(Source source);

} // namespace Models
