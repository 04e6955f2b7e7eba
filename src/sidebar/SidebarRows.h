// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "store/Filter.h"
#include "store/Status.h"
#include "catalogue/SessionInfo.h"
#include "ui/Badges.h"
#include "smart/SmartRecords.h"

class PendingSession;
class SmartRunner;
class Store;

// What the small list views show, as plain records: the row of a listed
// session with its name, marks and lines, the row of a smart run, the
// status line of a pending launch and the empty state of a list; the
// badges come from ui/Badges.h. Colours are named ("orange", "blue", "red",
// "green", "gray", "purple", "secondary", "accent").
namespace SidebarRows {

// ---- session rows ----

struct StatusMark
{
    QString symbol;
    QString colour;
    QString tooltip; // Status.label
    friend bool operator==(const StatusMark&, const StatusMark&) = default;
};
StatusMark statusMark(Status status);

// The time of a date relative to `now` in words: "ahora", "hace 5 minutos",
// "ayer", "dentro de 2 horas", "la semana pasada", "hace 3 meses"…
QString relativeTime(const QDateTime& date, const QDateTime& now);

// The name a session is shown with: its Org name when not empty, else its
// display title.
QString sessionName(const Store& store, const SessionInfo& session);

// Ends the name editor: only while `editing` is set, clears it first (so
// the focus loss that follows renames nothing again) and renames with the
// draft. Whether it renamed.
bool commitRename(Store& store, const SessionInfo& session, bool& editing, const QString& draft);

struct SessionRow
{
    Status status = Status::pendiente; // the status shown
    StatusMark mark;
    QString name;
    bool showPencil = false; // selected or hovered
    // The terminal mark, only when the session has a terminal.
    bool hasTerminal = false;
    bool terminalRunning = false;
    QString terminalColour;        // "green" while running, else "secondary"
    QString terminalTooltip;       // "Claude abierto en la app" / "Terminal cerrada"
    bool pinned = false;           // "pin.fill" in orange
    bool archiveOnly = false;      // "externaldrive.badge.checkmark" in purple
    QString archiveOnlyTooltip;    // "Solo existe en el archivo"
    QString detail;                // the second line
    bool detailIsNextStep = false; // blue "→ …"; else the first prompt in the secondary colour
    Badges::SourceBadge source;    // compact
    QString project;
    QString when;     // relative time of end, else mtime
    QString messages; // "<n> msj"
    QStringList tags; // chips without a remove action
};

SessionRow sessionRow(const Store& store, const SessionInfo& session, bool selected, bool hovering,
                      const QDateTime& now = QDateTime::currentDateTimeUtc());

// ---- smart runs and pending launches ----

struct SmartRow
{
    QString symbol; // "leaf.fill" (ahorro) or "arrow.triangle.swap" (mixto)
    QString colour; // "green" or "purple"
    QString name;
    bool spinning = false;
    QString prompt; // of the last turn, or "Sin mensajes todavía"
    QString modeLabel;
    Engine complex;
    Engine simple;
    QString complexName; // the models' display names
    QString simpleName;
};
// The model names come from EngineNames::shared(), worked out on the pool.
SmartRow smartRow(const SmartRunner& runner);

// "Esperando el primer mensaje…" while the terminal runs, else
// "Terminal cerrada".
QString liveLabel(bool running);
// The live label of the launch's terminal, or "Archivos en la carpeta ·
// terminal cerrada" without one.
QString pendingStatus(const PendingSession& pending);

struct PendingRow
{
    QString symbol; // three small stars, orange
    QString name;
    Badges::SourceBadge source; // compact
    QString status;
};
PendingRow pendingRow(const PendingSession& pending);

// ---- the empty list ----

struct EmptyList
{
    // The ChatGPT help under the openai family filter without a search;
    // the empty search view for a typed `search`; else the empty list of
    // the filter ("Sin sesiones" and why).
    bool chatGPTHelp = false;
    QString title;       // "Sin sesiones de ChatGPT · Codex" for the help
    QString description; // its first line
    QString search;
    friend bool operator==(const EmptyList&, const EmptyList&) = default;
};
EmptyList emptyList(const Filter& filter, const QString& search);

} // namespace SidebarRows
