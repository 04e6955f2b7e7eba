// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "catalogue/SessionInfo.h"
#include "catalogue/ToolCheck.h"
#include "launch/Models.h"

class Store;

// What the model chip of a listed session and the menu behind it show, as
// plain records computed afresh at every redraw from the store, the
// catalogues and the model the session's log names last (`used`, which the
// chip's loader finds and keeps). The chip is compact in
// terminal panes and full in the session header. Texts are shown as they
// stand; only "modelo sin datos" and the menu's own texts are localised.
namespace ModelMenuModel {

// The fixed facts of a session's source.
struct SourceFacts
{
    QString toolName;                 // "Claude", "Codex", "ChatGPT"
    QString symbol;                   // the chip's system symbol
    Family family = Family::claude;   // the colour of the chip
    Source otherTool = Source::codex; // the hand-over target
    QString otherName;                // "Codex" or "Claude"

    friend bool operator==(const SourceFacts&, const SourceFacts&) = default;
};
SourceFacts facts(Source source);

// The catalogue the menu lists: Claude's for claude, Codex's (read from
// its cache file at every call) for the other two.
QList<Models::Option> catalogue(Source source);

// Whether the last rescan found the other tool's executable.
bool handOverOffered(Source source, const ToolCheck::Status& tools);

// The model the user asked for and the log has not confirmed yet.
std::optional<QString> requested(const Store& store, const QString& sessionId);

// The catalogue name of `used`, or "modelo sin datos".
QString modelName(const std::optional<QString>& used, Source source);

// Full: tool name, " · ", model name; compact: the model name alone; both
// followed by " → " and the requested model's name while one is pending.
QString chipText(Source source, bool compact, const std::optional<QString>& used,
                 const std::optional<QString>& requested);

struct Chip
{
    QString symbol;
    QString text;                                     // semibold, one line
    QString chevron = QStringLiteral("chevron.down"); // size 8, bold
    Family family = Family::claude;
    bool captionFont = false; // caption when compact, callout otherwise
    double spacing = 5;
    double horizontalPadding = 10;
    double verticalPadding = 5;
    double fillOpacity = 0.2; // the family colour behind the chip
    double outlineOpacity = 0.7;
    double outlineWidth = 1;
    QString tooltip;

    friend bool operator==(const Chip&, const Chip&) = default;
};
Chip chip(const Store& store, const SessionInfo& session, bool compact, const std::optional<QString>& used);

// One entry of the menu: choosing it calls Store::chooseModel with `model`.
struct Entry
{
    QString title; // the option's label, after "✓ " when it is the model in use
    QString model; // the option's id
    bool checked = false;

    friend bool operator==(const Entry&, const Entry&) = default;
};
// The check mark needs an exact match: a dated variant of an option's id
// names the option on the chip but checks nothing.
Entry item(const Models::Option& option, const std::optional<QString>& used);

struct Menu
{
    QString sectionTitle; // "Cambiar el modelo de esta sesión"
    QList<Entry> main;    // options whose `more` is false, in order
    QString moreTitle;    // "Más modelos"; the submenu exists when `more` has entries
    QList<Entry> more;
    // After the divider, which is always there: the hand-over entry, when
    // the other tool was found.
    std::optional<QString> handOverTitle;
    Source handOverTarget = Source::codex;

    friend bool operator==(const Menu&, const Menu&) = default;
};
Menu menu(const Store& store, const SessionInfo& session, const std::optional<QString>& used);

// What choosing does, through the store's own operations (their questions
// and messages are theirs).
void choose(Store& store, const SessionInfo& session, const Entry& entry);
void handOver(Store& store, const SessionInfo& session, const Menu& menu);

// Whether a load that found `used` fulfils the pending request: the
// request is a prefix of what the log shows (equal texts count). The chip
// then drops the request from the store.
bool fulfils(const std::optional<QString>& request, const std::optional<QString>& used);

// The key of the one-shot reload: it changes exactly when the session or
// the time of the usage store's last reading changes.
QString loadKey(const QString& sessionId, const std::optional<QDateTime>& updated);

// The pause of the periodic reload.
inline constexpr int kReloadMs = 10000;

} // namespace ModelMenuModel
