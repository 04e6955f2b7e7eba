// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartViewRules.h"

#include "base/L10n.h"
#include "smart/Router.h"

using namespace Qt::StringLiterals;

QString SmartViewRules::modeSymbol(SmartMode mode)
{
    return mode == SmartMode::ahorro ? QStringLiteral("leaf.fill") : QStringLiteral("arrow.triangle.swap");
}

QString SmartViewRules::modeColour(SmartMode mode)
{
    return mode == SmartMode::ahorro ? QStringLiteral("green") : QStringLiteral("purple");
}

QString SmartViewRules::routeColour(Route route)
{
    return route == Route::simple ? QStringLiteral("green") : QStringLiteral("purple");
}

QString SmartViewRules::emptyTitle()
{
    return tr_("Escribe tu primera tarea");
}

QString SmartViewRules::emptyText(SmartMode mode)
{
    if (mode == SmartMode::ahorro)
        return tr_("Las tareas simples van al modelo económico y las complejas al más potente.");
    return tr_("Las tareas complejas van a una IA y las simples a la otra; Quorvantel les pasa el contexto entre "
               "ellas.");
}

QString SmartViewRules::counts(const SmartTurns::Stats& stats)
{
    return tr_("%1 simples · %2 complejas").arg(stats.simple).arg(stats.complex);
}

std::optional<QString> SmartViewRules::headerCost(const SmartTurns::Stats& stats)
{
    if (!(stats.cost > 0))
        return std::nullopt;
    return u"· US$ "_s + QString::number(stats.cost, 'f', 3);
}

std::optional<SmartViewRules::Preview> SmartViewRules::preview(const SmartSession& session, const QString& draft,
                                                               std::optional<Route> force)
{
    if (draft.isEmpty())
        return std::nullopt;
    Preview p;
    if (force) {
        p.route = *force;
        p.reason = tr_("elegido por ti");
    } else {
        const auto [route, reason] = Router::classify(draft, SmartTurns::previousRoute(session));
        p.route = route;
        p.reason = reason;
    }
    p.engine = p.route == Route::complex ? session.complex : session.simple;
    p.context = session.mode == SmartMode::mixto && SmartTurns::sharedContext(session, p.engine.source).has_value();
    return p;
}

QString SmartViewRules::previewReason(const QString& reason)
{
    return u"("_s + reason + u") \u2192"_s;
}

bool SmartViewRules::canSend(const QString& draft)
{
    return !draft.trimmed().isEmpty();
}

std::optional<QString> SmartViewRules::turnCost(const SmartTurn& turn)
{
    if (!turn.cost)
        return std::nullopt;
    return u"US$ "_s + QString::number(*turn.cost, 'f', 4);
}

std::optional<QString> SmartViewRules::turnTokens(const SmartTurn& turn)
{
    if (!turn.tokens)
        return std::nullopt;
    return tr_("%1 tokens").arg(*turn.tokens);
}

QString SmartViewRules::actionsLabel(const SmartTurn& turn)
{
    return tr_("%1 acciones").arg(turn.tools.size());
}

bool SmartViewRules::showsAnswer(const SmartTurn& turn)
{
    return !turn.output.isEmpty() || turn.finished;
}

bool SmartViewRules::retryHandedTo(const SmartSession& session, qsizetype index, bool running)
{
    return !running && index >= 0 && index == session.turns.size() - 1;
}

bool SmartViewRules::showsRetry(const SmartTurn& turn, bool handed)
{
    return handed && turn.route == Route::simple && turn.finished;
}

QList<qsizetype> SmartViewRules::answerCuts(const QString& text, qsizetype minPiece)
{
    QList<qsizetype> cuts;
    qsizetype pieceStart = 0;
    bool inCode = false;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            break; // the last line may still grow
        QStringView line = QStringView(text).mid(pos, end - pos);
        if (line.endsWith(u'\r'))
            line.chop(1);
        qsizetype lead = 0;
        while (lead < line.size() && (line[lead] == u' ' || line[lead] == u'\t'))
            ++lead;
        const QStringView body = line.mid(lead);
        if (body.startsWith(u"```"))
            inCode = !inCode;
        const bool blank = body.trimmed().isEmpty();
        pos = end + 1;
        if (!inCode && blank && pos - pieceStart >= minPiece && pos < text.size()) {
            cuts.append(pos);
            pieceStart = pos;
        }
    }
    return cuts;
}
