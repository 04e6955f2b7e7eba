// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminalarea/ModelMenuModel.h"

#include "store/Store.h"
#include "base/L10n.h"

// Turns a session, the store's state and the model last seen in use into the texts, looks and menu
// entries of a model chip. The table of facts per source feeds the rest: the chip takes its
// symbol, name and colour family from it, and the menu its hand-over target. User choices go back
// to the store, which holds the requested model until a load confirms it. The functions keep no
// state of their own, so the same inputs and store contents give the same records.
ModelMenuModel::SourceFacts ModelMenuModel::facts(Source source)
{
    switch (source) {
    case Source::claude:
        return {QStringLiteral("Claude"), QStringLiteral("sparkle"), Family::claude, Source::codex,
                QStringLiteral("Codex")};
    case Source::codex:
        return {QStringLiteral("Codex"), QStringLiteral("chevron.left.forwardslash.chevron.right"), Family::openai,
                Source::claude, QStringLiteral("Claude")};
    // Leaves the switch for the return below, which also covers a value outside the enumerators.
    case Source::chatgpt:
        break;
    }
    return {QStringLiteral("ChatGPT"), QStringLiteral("bubble.left.and.bubble.right.fill"), Family::openai,
            Source::claude, QStringLiteral("Claude")};
}

QList<Models::Option> ModelMenuModel::catalogue(Source source)
{
    return source == Source::claude ? Models::claude() : Models::codex();
}

bool ModelMenuModel::handOverOffered(Source source, const ToolCheck::Status& tools)
{
    // Follows the target, not the session's own tool: a Claude session needs the Codex path, while
    // Codex and ChatGPT sessions need the Claude path.
    return facts(source).otherTool == Source::codex ? tools.codexPath.has_value() : tools.claudePath.has_value();
}

std::optional<QString> ModelMenuModel::requested(const Store& store, const QString& sessionId)
{
    const auto it = store.chosenModel().constFind(sessionId);
    if (it == store.chosenModel().constEnd())
        return std::nullopt;
    return *it;
}

QString ModelMenuModel::modelName(const std::optional<QString>& used, Source source)
{
    return used ? Models::displayName(*used, source) : tr_("modelo sin datos");
}

QString ModelMenuModel::chipText(Source source, bool compact, const std::optional<QString>& used,
                                 const std::optional<QString>& requested)
{
    QString text = modelName(used, source);
    // With no model found and no request, a Claude session reads "Claude · modelo sin datos" in
    // full and "modelo sin datos" when compact. The request is appended afterwards, so both forms
    // carry it.
    if (!compact)
        text = facts(source).toolName + QStringLiteral(" · ") + text;
    if (requested)
        text += QStringLiteral(" → ") + Models::displayName(*requested, source);
    return text;
}

ModelMenuModel::Chip ModelMenuModel::chip(const Store& store, const SessionInfo& session, bool compact,
                                          const std::optional<QString>& used)
{
    const SourceFacts f = facts(session.source);
    Chip c;
    c.symbol = f.symbol;
    c.text = chipText(session.source, compact, used, requested(store, session.id));
    c.family = f.family;
    c.captionFont = compact;
    c.horizontalPadding = compact ? 7 : 10;
    c.verticalPadding = compact ? 2 : 5;
    c.fillOpacity = compact ? 0.55 : 0.2;
    c.tooltip = tr_("Modelo que está usando esta sesión. Pulsa para elegir otro");
    return c;
}

ModelMenuModel::Entry ModelMenuModel::item(const Models::Option& option, const std::optional<QString>& used)
{
    Entry e;
    e.checked = used && *used == option.id;
    e.title = (e.checked ? QStringLiteral("✓ ") : QString()) + option.label();
    e.model = option.id;
    return e;
}

ModelMenuModel::Menu ModelMenuModel::menu(const Store& store, const SessionInfo& session,
                                          const std::optional<QString>& used)
{
    Menu m;
    m.sectionTitle = tr_("Cambiar el modelo de esta sesión");
    m.moreTitle = tr_("Más modelos");
    // Each option lands in exactly one of the two lists, and both keep the catalogue's order.
    for (const Models::Option& option : catalogue(session.source))
        (option.more ? m.more : m.main) << item(option, used);
    const SourceFacts f = facts(session.source);
    // Set even when the hand-over isn't offered, so the target alone doesn't show that it is
    // available; the title does.
    m.handOverTarget = f.otherTool;
    if (handOverOffered(session.source, store.tools()))
        m.handOverTitle = tr_("Pasar el contexto a un agente nuevo de ") + f.otherName;
    return m;
}

void ModelMenuModel::choose(Store& store, const SessionInfo& session, const Entry& entry)
{
    store.chooseModel(session, entry.model);
}

void ModelMenuModel::handOver(Store& store, const SessionInfo& session, const Menu& menu)
{
    // The title doubles as the permission: a menu built while the other tool was not found does
    // nothing here.
    if (menu.handOverTitle)
        store.openWithOtherAI(session, menu.handOverTarget);
}

bool ModelMenuModel::fulfils(const std::optional<QString>& request, const std::optional<QString>& used)
{
    // The direction matters: a request "m" is met by a logged "m-1", but a request "m-1" isn't met
    // by "m". If either side is absent the request stays pending.
    return request && used && used->startsWith(*request);
}

QString ModelMenuModel::loadKey(const QString& sessionId, const std::optional<QDateTime>& updated)
{
    // Milliseconds: two readings within one second still change the key.
    const qint64 ms = updated ? updated->toMSecsSinceEpoch() : 0;
    // Without a reading the key ends in 0, so the first reading changes it and makes a running
    // loader load again.
    return sessionId + QLatin1Char('\n') + QString::number(ms);
}
