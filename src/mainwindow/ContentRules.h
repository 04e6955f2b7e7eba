// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QSize>
#include <QString>

class Store;

// What a window's content decides from the store and its selection.
namespace ContentRules {

// The detail the selection shows, and the id it is built for (a new id
// builds a fresh detail; the same id is updated in place).
struct Detail
{
    enum class Kind { placeholder, pending, smart, session };
    Kind kind = Kind::placeholder;
    QString id;
    friend bool operator==(const Detail&, const Detail&) = default;
};
Detail detail(const Store& store, const std::optional<QString>& selection);

// The folder the code pane is offered: a pending launch's or smart run's
// folder, a listed session's unless it comes from ChatGPT; only when
// EditorPanel::isAvailable accepts it.
std::optional<QString> editorCwd(const Store& store, const std::optional<QString>& selection, const QString& home);

// A selection request seen by one window. The active window takes a
// "pending:"/"smart:" request always and a session id only over no
// selection or a pending one; it clears the request either way. Other
// windows leave both alone.
struct RequestOutcome
{
    std::optional<QString> selection;
    bool clearRequest = false;
    friend bool operator==(const RequestOutcome&, const RequestOutcome&) = default;
};
RequestOutcome selectRequest(bool activeWindow, const std::optional<QString>& current,
                             const std::optional<QString>& request);

// The screenshot mode's frame: QUORVANTEL_SHOT_FRAME split at "x", the
// parts that read as numbers; exactly two give the size, anything else
// none (the default content size then).
std::optional<QSize> shotFrame(const QString& value);
QSize defaultShotSize();
// QUORVANTEL_SHOT_TAB as a tab number, when it reads as an integer.
std::optional<int> shotTab(const QString& value);
// The command of QUORVANTEL_SHOT_TERM: "cat '<path>'; sleep 3600", each
// "'" of the path written as "'\''".
QString shotTerminalCommand(const QString& path);
// How often the screenshot mode looks for its session, and how long apart.
constexpr int shotLooks = 40;
constexpr int shotIntervalMs = 500;

} // namespace ContentRules
