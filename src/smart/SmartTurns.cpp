// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartTurns.h"

#include <QList>

#include "base/L10n.h"
#include "base/Text.h"
#include "launch/Models.h"

namespace {

constexpr qsizetype errorTail = 1500;   // characters of the error output kept as answer
constexpr qsizetype messageHead = 60;   // characters of the prompt in a version message
constexpr qsizetype contextTurns = 8;   // turns handed over at most
constexpr qsizetype contextTail = 2500; // characters of each handed-over answer

} // namespace

std::optional<Route> SmartTurns::previousRoute(const SmartSession& session)
{
    for (qsizetype i = session.turns.size() - 1; i >= 0; --i)
        if (session.turns.at(i).finished)
            return session.turns.at(i).route;
    return std::nullopt;
}

bool SmartTurns::close(SmartSession& session, qsizetype index, int status, const QString& errText)
{
    if (index < 0 || index >= session.turns.size())
        return false;
    SmartTurn& turn = session.turns[index];
    turn.finished = true;
    // With answer text the events have had their say (a stopped run keeps
    // what it wrote).
    if (status != 0 && turn.output.isEmpty()) {
        turn.failed = true;
        turn.output =
            errText.isEmpty() ? tr_("La herramienta terminó con un error.") : Text::graphemeSuffix(errText, errorTail);
    }
    return true;
}

bool SmartTurns::versionsAfterTurns(const SmartSession& session)
{
    return session.autoVersion.value_or(true);
}

QString SmartTurns::versionMessage(const SmartSession& session, const SmartTurn& turn)
{
    QString head = Text::graphemePrefix(turn.prompt, messageHead);
    head.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // One pass over the three arguments, so a "%2" in the prompt stays text.
    return tr_("Iteración %1: %2 (%3)").arg(QString::number(session.turns.size()), head, modelName(turn.engine));
}

QString SmartTurns::toolName(Source source)
{
    return sourceToolName(source);
}

QString SmartTurns::modelName(const Engine& engine)
{
    if (!engine.model.isEmpty())
        return Models::displayName(engine.model, engine.source);
    return Models::defaultOption(engine.source).detail;
}

std::optional<QString> SmartTurns::sharedContext(const SmartSession& session, Source source)
{
    if (session.mode != SmartMode::mixto)
        return std::nullopt;
    QList<const SmartTurn*> finished;
    for (const SmartTurn& turn : session.turns)
        if (turn.finished)
            finished << &turn;
    if (finished.isEmpty() || finished.constLast()->engine.source == source)
        return std::nullopt;
    qsizetype first = 0;
    for (qsizetype i = finished.size() - 1; i >= 0; --i)
        if (finished.at(i)->engine.source == source) {
            first = i + 1;
            break;
        }
    first = std::max(first, finished.size() - contextTurns);

    QString block = tr_("[Contexto de Quorvantel AI: otra IA trabajó en esta misma carpeta. Esto es lo que pasó "
                        "desde tu última intervención. Los archivos ya tienen sus cambios.]")
                    + QLatin1String("\n\n");
    for (qsizetype i = first; i < finished.size(); ++i) {
        const SmartTurn& turn = *finished.at(i);
        block += QLatin1String("### ") + tr_("Usuario") + QLatin1String(":\n") + turn.prompt + QLatin1String("\n\n");
        block += QLatin1String("### ") + toolName(turn.engine.source) + QLatin1String(" (") + modelName(turn.engine)
                 + QLatin1String("):\n") + Text::graphemeSuffix(turn.output, contextTail) + QLatin1String("\n\n");
    }
    block += tr_("[Fin del contexto]") + QLatin1String("\n\n") + tr_("Petición actual:") + QLatin1Char('\n');
    return block;
}

std::optional<QString> SmartTurns::retryText(const SmartSession& session)
{
    for (qsizetype i = session.turns.size() - 1; i >= 0; --i) {
        const SmartTurn& turn = session.turns.at(i);
        if (!turn.finished)
            continue;
        if (turn.route != Route::simple)
            return std::nullopt;
        return tr_("(Repite la tarea anterior con más cuidado: revisa lo que se hizo y corrígelo si hace falta.)")
               + QLatin1String("\n\n") + turn.prompt;
    }
    return std::nullopt;
}

SmartTurns::Stats SmartTurns::stats(const SmartSession& session)
{
    Stats s;
    for (const SmartTurn& turn : session.turns) {
        if (!turn.finished)
            continue;
        if (turn.route == Route::simple)
            ++s.simple;
        else
            ++s.complex;
        if (turn.cost)
            s.cost += *turn.cost;
    }
    return s;
}
