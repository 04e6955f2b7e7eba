// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QToolButton>

#include "Palettes.h"
#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "smart/EngineNames.h"
#include "smart/SmartRunner.h"
#include "smart/widgets/SmartConversation.h"
#include "smart/widgets/SmartSessionView.h"
#include "smart/widgets/SmartSetup.h"
#include "smart/widgets/TurnView.h"

// Pictures of the smart views in both looks, written into the build folder
// for a reviewer: a mixed session with a running, a failed and a costly
// turn, both empty states and both setups with the missing-tool warning.

using namespace Qt::StringLiterals;

namespace {

// Draws the session view and the setup widget under a light and a dark palette and saves each as a
// PNG, five per look. A test sets the application palette, builds the widgets from values made
// here, lets them settle and only then grabs them. The assertions cover saving, the turn being
// found and the warning being visible; how the pictures look is left to the person who opens them.
const std::pair<QPalette, QString> looks[] = {{Palettes::light(), u"claro"_s}, {Palettes::dark(), u"oscuro"_s}};

// For example "sesion" and "claro" give inteligente-sesion-claro.png. A later run writes over the
// same names.
QString out(const QString& name, const QString& look)
{
    return QStringLiteral(QV_BINARY_DIR) + u"/inteligente-"_s + name + u'-' + look + u".png"_s;
}

SmartSession mixed()
{
    SmartSession s;
    s.id = u"R1"_s;
    s.name = u"Tienda en línea"_s;
    s.cwd = Paths::home() + u"/proyectos/tienda"_s;
    s.mode = SmartMode::mixto;
    s.complex = Engine{Source::claude, u"claude-opus-4-1"_s};
    s.simple = Engine{Source::codex, u"gpt-5-codex-mini"_s};
    SmartTurn costly;
    costly.prompt = u"Rehaz el carrito para que guarde los productos entre visitas"_s;
    costly.route = Route::complex;
    costly.reason = u"cambio en varios archivos"_s;
    costly.engine = s.complex;
    costly.output = u"He movido el carrito a `localStorage` y añadido una prueba.\n\n```js\nexport function "
                    "guardar(carrito) {\n  localStorage.setItem('carrito', JSON.stringify(carrito));\n}\n```\n\n"
                    "Los productos se conservan al recargar."_s;
    costly.tools = {u"Read  src/carrito.js"_s, u"Edit  src/carrito.js"_s,
                    u"Bash  npm test -- --run carrito.test.js --reporter verbose --coverage false"_s};
    costly.cost = 0.1834;
    costly.finished = true;
    SmartTurn failed;
    failed.prompt = u"Ejecuta las pruebas"_s;
    failed.route = Route::simple;
    failed.reason = u"orden corta"_s;
    failed.engine = s.simple;
    // Set by hand, because no tool runs here and the turn must look as if it had received a
    // context block.
    failed.sharedContext = true;
    failed.output = u"La herramienta terminó con un error:\nnpm ERR! missing script: test"_s;
    failed.tokens = 1520;
    failed.failed = true;
    failed.finished = true;
    // Output and finished stay unset, which marks this turn as still in progress. It comes last in
    // the session.
    SmartTurn running;
    running.prompt = u"Arregla el aviso del linter"_s;
    running.route = Route::simple;
    running.reason = u"elegido por ti"_s;
    running.engine = s.simple;
    running.sharedContext = true;
    s.turns << costly << failed << running;
    // Equals the cost of the first turn, the only one that has a cost.
    s.claudeTotals = RunningTotals{0.1834, {}};
    return s;
}

// Waits for the engine names, so that labels don't change after the grab, then handles pending
// layout and paint events. The result of the wait is ignored: after a timeout the picture is taken
// with whatever is there.
void settle()
{
    waitFor([] { return EngineNames::shared().settled(); }, 20000);
    QApplication::processEvents();
}

} // namespace

TEST(SmartRender, SessionViewsInBothLooks)
{
    for (const auto& [palette, look] : looks) {
        QApplication::setPalette(palette);
        {
            // Declared before the view that is built on it, so the view is destroyed first.
            SmartRunner runner(mixed());
            SmartSessionView view(runner);
            view.resize(880, 720);
            view.show();
            settle();
            TurnView* costly = view.conversation()->showTurn(0);
            ASSERT_TRUE(costly);
            // Opening the list of actions changes the height of the turn, so the turn is brought
            // into sight again and settled before the grab.
            costly->actionsButton()->click();
            view.conversation()->showTurn(0);
            settle();
            EXPECT_TRUE(view.grab().save(out(u"sesion"_s, look)));
        }
        for (SmartMode mode : {SmartMode::ahorro, SmartMode::mixto}) {
            SmartSession s = mixed();
            // Only the turns go; engines and the running total stay as they were.
            s.turns.clear();
            s.mode = mode;
            SmartRunner runner(s);
            SmartSessionView view(runner);
            view.resize(880, 560);
            view.show();
            settle();
            EXPECT_TRUE(view.grab().save(out(mode == SmartMode::ahorro ? u"vacia-ahorro"_s : u"vacia-mixto"_s, look)));
        }
    }
}

TEST(SmartRender, SetupsWithTheWarningInBothLooks)
{
    for (const auto& [palette, look] : looks) {
        QApplication::setPalette(palette);
        for (SmartMode mode : {SmartMode::ahorro, SmartMode::mixto}) {
            // Both callbacks capture this variable by reference, so it has to outlive the setup
            // widget and is declared before it.
            SmartSetupRules::Engines engines = SmartSetupRules::chooseTool(mode, Source::codex);
            SmartSetup setup({[&] { return engines; }, [&](const SmartSetupRules::Engines& e) { engines = e; }});
            setup.setMode(mode, {true, false});
            setup.resize(520, setup.sizeHint().height());
            setup.show();
            settle();
            // The size hint may have changed while the names settled, so the height is taken
            // again; the old one could cut off the content.
            setup.resize(520, setup.sizeHint().height());
            EXPECT_TRUE(setup.warning()->isVisible());
            EXPECT_TRUE(
                setup.grab().save(out(mode == SmartMode::ahorro ? u"ajustes-ahorro"_s : u"ajustes-mixto"_s, look)));
        }
    }
}
