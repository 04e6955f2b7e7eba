// SPDX-License-Identifier: GPL-3.0-or-later
#include "SmartChecks.h"

#include <optional>

#include <QJsonObject>
#include <QStringList>

#include "selftest/SelfTestRun.h"
#include "smart/Router.h"
#include "smart/SmartDefaults.h"
#include "smart/SmartRecords.h"
#include "smart/SmartRunner.h"
#include "smart/SmartSession.h"
#include "workspace/EditorPanel.h"

namespace {

struct Sample
{
    const char* text;
    std::optional<Route> previous;
    Route expected;
};

// Short follow-ups at the end keep the route of the turn before them,
// whichever it was.
const Sample samples[] = {
    {"Renombra la variable tmp a resultado en parser.py", std::nullopt, Route::simple},
    {"Fix the typo in the README: 'recieve' should be 'receive'", std::nullopt, Route::simple},
    {"Cambia el color del botón a azul", std::nullopt, Route::simple},
    {"Traduce este texto al inglés", std::nullopt, Route::simple},
    {"Explica qué hace el decorador @cache en este archivo", std::nullopt, Route::simple},
    {"Agrega a config.json la clave idioma con el valor es", std::nullopt, Route::simple},
    {"Arregla el login que se rompe al recargar", std::nullopt, Route::complex},
    {"Reescribe el módulo de pagos", std::nullopt, Route::complex},
    {"Corrige el crash al guardar", std::nullopt, Route::complex},
    {"Los pedidos duplicados aparecen a veces cuando dos personas pagan a la vez", std::nullopt, Route::complex},
    {"Necesito que el login funcione con Google además del correo y contraseña", std::nullopt, Route::complex},
    {"Add OAuth login with Google and GitHub and link accounts by email", std::nullopt, Route::complex},
    {"Actualiza el proyecto a la última versión del framework y arregla lo que se rompa", std::nullopt, Route::complex},
    {"Escribe pruebas para el carrito de compras que cubran descuentos e impuestos", std::nullopt, Route::complex},
    {"Make the whole app work offline", std::nullopt, Route::complex},
    {"revisa este proyecto y dime qué tan viable es ganar dinero con él", std::nullopt, Route::complex},
    {"aprobado, publícalo y agrega también las políticas que faltaban", std::nullopt, Route::complex},
    {"Arréglalo", Route::complex, Route::complex},
    {"Sigue", Route::complex, Route::complex},
    {"Hazlo", Route::simple, Route::simple},
    {"No, mejor déjalo como estaba", Route::simple, Route::simple},
    {"Sí, hazlo", Route::complex, Route::complex},
    {"Mensaje sin pistas claras sobre lo que hay que hacer en este proyecto", std::nullopt, Route::complex},
};

RunningTotals totals(double cost, qint64 input, qint64 output, qint64 cacheRead, qint64 cacheWrite)
{
    RunningTotals t;
    t.cost = cost;
    t.usage = {input, output, cacheRead, cacheWrite};
    return t;
}

// The folder the code pane shows, on folders of a throw-away place: the
// locked one, the focused terminal's, the selected session's, a home of its
// own and one that never existed.
void editorFolder(const SelfTestRun& run)
{
    const QString place = SelfTestRun::tempPath(QStringLiteral("quorvantel-editor-"));
    const QString locked = place + QStringLiteral("/bloqueada");
    const QString terminal = place + QStringLiteral("/terminal");
    const QString session = place + QStringLiteral("/sesion");
    const QString home = place + QStringLiteral("/casa");
    const QString gone = place + QStringLiteral("/ya-no-existe");
    for (const QString& f : {locked, terminal, session, home})
        SelfTestRun::makeFolder(f);

    using Sources = EditorPanel::FolderSources;
    const auto shown = [&home](const Sources& s) { return EditorPanel::folder(s, home); };
    run.check(QStringLiteral("editor: el bloqueo manda sobre la terminal enfocada"),
              shown(Sources{locked, terminal, session, true}) == locked
                  && shown(Sources{locked, terminal, session, false}) == locked);
    run.check(QStringLiteral("editor: sin bloqueo sigue a la terminal enfocada cuando se ve la terminal"),
              shown(Sources{std::nullopt, terminal, session, true}) == terminal);
    run.check(QStringLiteral("editor: si no se ve la terminal usa la sesión elegida"),
              shown(Sources{std::nullopt, terminal, session, false}) == session
                  && shown(Sources{std::nullopt, terminal, std::nullopt, false}) == terminal);
    run.check(QStringLiteral("editor: ignora carpetas que ya no existen"),
              shown(Sources{gone, terminal, session, true}) == terminal
                  && shown(Sources{std::nullopt, gone, session, true}) == session
                  && shown(Sources{home, gone, gone, true}) == std::nullopt);
    SelfTestRun::removeFolder(place);
}

} // namespace

void SmartChecks::routing(const SelfTestRun& run)
{
    {
        QStringList failing;
        for (const Sample& s : samples) {
            const QString text = QString::fromUtf8(s.text);
            if (Router::classify(text, s.previous).first != s.expected)
                failing.append(text);
        }
        run.check(QStringLiteral("clasificador: ") + QString::number(std::size(samples))
                      + QStringLiteral(" mensajes de ejemplo van a la ruta correcta"),
                  failing.isEmpty(), failing.join(QStringLiteral(" | ")));
    }
    editorFolder(run);
    run.check(QStringLiteral("clasificador: ante la duda usa el modelo potente"),
              Router::classify(QStringLiteral("Haz algo con eso"), std::nullopt).first == Route::complex);
    run.check(
        QStringLiteral("clasificador: un enlace no cuenta como palabra"),
        Router::classify(QStringLiteral("sí, mira https://traductor.ejemplo.com/translate/renombra"), std::nullopt)
                .first
            == Route::complex);
}

void SmartChecks::savings(const SelfTestRun& run)
{
    // A saving session kept in memory only; its runner is never started.
    SmartSession session;
    session.name = QStringLiteral("x");
    session.cwd = QStringLiteral("/tmp");
    session.mode = SmartMode::ahorro;
    session.complex = Engine{Source::claude, QString()};
    session.simple = Engine{Source::claude, SmartDefaults::simpleModel(Source::claude)};
    const SmartRunner runner(session);

    run.check(
        QStringLiteral("ahorro: lo complejo usa el modelo actual de la persona (sin --model)"),
        !runner.arguments(QStringLiteral("x"), runner.engine(Route::complex)).contains(QStringLiteral("--model")));
    run.check(QStringLiteral("ahorro: lo simple usa un modelo pequeño"),
              runner.arguments(QStringLiteral("x"), runner.engine(Route::simple))
                  .contains(QStringLiteral("claude-haiku-5-5")));
    run.check(QStringLiteral("ahorro: la herramienta Codex tampoco fuerza modelo en lo complejo"),
              !runner.arguments(QStringLiteral("x"), Engine{Source::codex, QString()}).contains(QStringLiteral("-m")));
    // A tool reports running totals over its conversation; a turn shows its
    // own part of them.
    run.check(QStringLiteral("ahorro: cada mensaje muestra lo suyo, no el acumulado"),
              totals(0.75, 10, 20, 30, 40).since(totals(0.25, 4, 5, 6, 7)) == totals(0.5, 6, 15, 24, 33));
    // A total that went down in any figure belongs to a new conversation.
    {
        const RunningTotals fresh = totals(0.25, 3, 20, 30, 40);
        const RunningTotals lowerCost = totals(0.125, 30, 20, 30, 40);
        run.check(QStringLiteral("ahorro: si el total baja (conversación nueva) se toma completo"),
                  fresh.since(totals(0.5, 4, 5, 6, 7)) == fresh
                      && lowerCost.since(totals(0.25, 4, 5, 6, 7)) == lowerCost);
    }
    {
        const QJsonObject event{
            {QStringLiteral("modelUsage"),
             QJsonObject{
                 {QStringLiteral("a"), QJsonObject{{QStringLiteral("inputTokens"), 3},
                                                   {QStringLiteral("outputTokens"), 5},
                                                   {QStringLiteral("cacheReadInputTokens"), 7},
                                                   {QStringLiteral("cacheCreationInputTokens"), 11}}},
                 {QStringLiteral("b"),
                  QJsonObject{{QStringLiteral("inputTokens"), 1}, {QStringLiteral("outputTokens"), 2}}},
             }}};
        const TurnUsage usage = SmartRunner::claudeUsage(event);
        run.check(QStringLiteral("ahorro: suma los tokens de todos los modelos"),
                  usage.input == 4 && usage.output == 7 && usage.cacheRead == 7 && usage.cacheWrite == 11);
    }
}
