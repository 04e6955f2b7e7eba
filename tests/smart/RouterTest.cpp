// SPDX-License-Identifier: GPL-3.0-or-later
#include <optional>

#include <gtest/gtest.h>

#include <QString>

#include "smart/Router.h"

namespace {

struct Case
{
    const char* request;
    std::optional<Route> previous;
    Route route;
    const char* reason; // nullptr: not checked
};

constexpr auto none = std::nullopt;

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.request;
}

class RouterCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(RouterCases, RouteAndReason)
{
    const Case& c = GetParam();
    const auto [route, reason] = Router::classify(QString::fromUtf8(c.request), c.previous);
    EXPECT_EQ(route, c.route) << reason.toStdString();
    if (c.reason) {
        EXPECT_EQ(reason, QString::fromUtf8(c.reason));
    }
}

// Requests users send every day, with the route each must take.
INSTANTIATE_TEST_SUITE_P(
    Everyday, RouterCases,
    ::testing::Values(
        Case{"Renombra la variable tmp a resultado en parser.py", none, Route::simple, "pide «renombra»"},
        Case{"Fix the typo in the README: 'recieve' should be 'receive'", none, Route::simple, "pide «typo»"},
        Case{"Cambia el color del botón a azul", none, Route::simple, "pide «cambia color»"},
        Case{"Traduce este texto al inglés", none, Route::simple, "pide «traduce»"},
        Case{"Explica qué hace el decorador @cache en este archivo", none, Route::simple, "pide «explica»"},
        Case{"Agrega a config.json la clave idioma con el valor es", none, Route::simple, "pide «agrega clave»"},
        Case{"Arregla el login que se rompe al recargar", none, Route::complex, "pide «se rompe»"},
        Case{"Reescribe el módulo de pagos", none, Route::complex, "pide «reescrib»"},
        Case{"Corrige el crash al guardar", none, Route::complex, "pide «crash»"},
        Case{"Los pedidos duplicados aparecen a veces cuando dos personas pagan a la vez", none, Route::complex,
             "pide «a la vez»"},
        Case{"Necesito que el login funcione con Google además del correo y contraseña", none, Route::complex,
             "pide «necesit»"},
        Case{"Add OAuth login with Google and GitHub and link accounts by email", none, Route::complex, "pide «oauth»"},
        Case{"Actualiza el proyecto a la última versión del framework y arregla lo que se rompa", none, Route::complex,
             nullptr},
        Case{"Escribe pruebas para el carrito de compras que cubran descuentos e impuestos", none, Route::complex,
             "pide «prueba»"},
        Case{"Make the whole app work offline", none, Route::complex, "pide «whole»"},
        Case{"revisa este proyecto y dime qué tan viable es ganar dinero con él", none, Route::complex, "pide «revis»"},
        Case{"aprobado, publícalo y agrega también las políticas que faltaban", none, Route::complex, "pide «public»"},
        Case{"Arréglalo", Route::complex, Route::complex, "sigue la tarea anterior"},
        Case{"Arréglalo", Route::simple, Route::simple, "sigue la tarea anterior"},
        Case{"Sigue", Route::complex, Route::complex, "sigue la tarea anterior"},
        Case{"Hazlo", Route::simple, Route::simple, "sigue la tarea anterior"},
        Case{"No, mejor déjalo como estaba", Route::simple, Route::simple, "sigue la tarea anterior"},
        Case{"No, mejor déjalo como estaba", none, Route::complex, "en la duda, el modelo potente"},
        Case{"Sí, hazlo", Route::complex, Route::complex, "sigue la tarea anterior"},
        Case{"Mensaje sin pistas claras sobre lo que hay que hacer en este proyecto", none, Route::complex,
             "en la duda, el modelo potente"}));

// The edges of the rules: code, length, web addresses, connectives, commas,
// apostrophes, whole words against parts of words.
INSTANTIATE_TEST_SUITE_P(
    Edges, RouterCases,
    ::testing::Values(
        // Code beats everything, even a short light request.
        Case{"Renombra ```x```", none, Route::complex, "incluye código"},
        Case{"Explica este TRACEBACK", none, Route::complex, "incluye código"},
        Case{"Explica: Exception In thread main", none, Route::complex, "incluye código"},
        // Two backticks are not a code block.
        Case{"Renombra ``x``", none, Route::simple, "pide «renombra»"},
        // Six non-empty lines are a long message; empty lines do not count.
        Case{"Renombra\na\nb\nc\nd\ne", none, Route::complex, "mensaje largo"},
        Case{"Renombra\n\na\n\nb\n\nc\n\nd", none, Route::simple, "pide «renombra»"},
        // A web address counts as one character, but cancels a light hint.
        Case{"Traduce esta página https://example.com/una/direccion/muy/larga/que/no/cuenta/como/mensaje/largo/"
             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
             "aaaa"
             "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
             "aaa",
             none, Route::complex, "en la duda, el modelo potente"},
        Case{"Traduce esta página https://example.com/x", Route::simple, Route::simple, "sigue la tarea anterior"},
        // A connective or two commas cancel the light hint.
        Case{"Traduce el archivo y luego súbelo", none, Route::complex, "en la duda, el modelo potente"},
        Case{"Elimina los archivos a, b, c", none, Route::complex, "en la duda, el modelo potente"},
        Case{"Elimina los archivos a, b", none, Route::simple, "pide «elimina»"},
        // A light hint beats a medium hint; without it the medium one wins.
        Case{"Quita el test roto", none, Route::simple, "pide «quita»"},
        Case{"Añade un test nuevo al archivo", none, Route::complex, "pide «test»"},
        // Command words count only among the first four words.
        Case{"Por favor ahora mismo renombra esto", none, Route::complex, "en la duda, el modelo potente"},
        Case{"Ahora mismo, renombra esto", none, Route::simple, "pide «renombra»"},
        // Apostrophes stand for a word break.
        Case{"It doesn't work", none, Route::complex, "pide «doesn't work»"},
        Case{"It doesn’t work", none, Route::complex, "pide «doesn't work»"},
        Case{"What's this file?", none, Route::simple, "pide «what's»"},
        // Short phrases match whole words only; long ones inside words too.
        Case{"Quitar el whyle", none, Route::simple, "pide «quitar»"},
        Case{"Muestra el subsystem", none, Route::complex, "pide «system»"},
        // A trailing space in an entry makes it a whole-word entry.
        Case{"que esto", none, Route::complex, "en la duda, el modelo potente"},
        Case{"Dime que es esto", none, Route::simple, "pide «dime»"},
        Case{"que es esto", none, Route::simple, "pide «que es»"},
        // An edit pair reports the verb and the first object in list order.
        Case{"Update the font and the color", none, Route::simple, "pide «update color»"},
        Case{"Set the port to 8080", none, Route::simple, "pide «set port»"},
        // Accents and letter case do not matter; ñ is n.
        Case{"AÑADE EL TAMAÑO", none, Route::simple, "pide «anade tamano»"},
        // Nothing to go on.
        Case{"", none, Route::complex, "en la duda, el modelo potente"},
        Case{"  \n\t ", Route::simple, Route::simple, "sigue la tarea anterior"}));

QString repeat(const QString& unit, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += unit;
    return s;
}

TEST(Router, LengthCountsUserPerceivedCharacters)
{
    // 300 characters are not yet long; 301 are.
    const QString base = QStringLiteral("Renombra ");
    const QString at300 = base + repeat(QStringLiteral("x"), 300 - int(base.size()));
    EXPECT_NE(Router::classify(at300, std::nullopt).second, QStringLiteral("mensaje largo"));
    EXPECT_EQ(Router::classify(at300 + QStringLiteral("x"), std::nullopt),
              std::make_pair(Route::complex, QStringLiteral("mensaje largo")));
    // A family emoji is several code points but one character.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString emojis = base + repeat(family, 300 - int(base.size()));
    EXPECT_NE(Router::classify(emojis, std::nullopt).second, QStringLiteral("mensaje largo"));
    EXPECT_EQ(Router::classify(emojis + family, std::nullopt).second, QStringLiteral("mensaje largo"));
}

TEST(Router, LightHintOnlyUpTo120Characters)
{
    const QString base = QStringLiteral("Renombra la variable ");
    const QString at120 = base + repeat(QStringLiteral("x"), 120 - int(base.size()));
    EXPECT_EQ(Router::classify(at120, std::nullopt), std::make_pair(Route::simple, QStringLiteral("pide «renombra»")));
    // At 121 characters the fallback decides.
    EXPECT_EQ(Router::classify(at120 + QStringLiteral("x"), std::nullopt),
              std::make_pair(Route::complex, QStringLiteral("en la duda, el modelo potente")));
    EXPECT_EQ(Router::classify(at120 + QStringLiteral("x"), Route::simple),
              std::make_pair(Route::simple, QStringLiteral("sigue la tarea anterior")));
}

TEST(Router, QuestionsAndEditPairsOnlyWhenShort)
{
    const QString question = QStringLiteral("Dime ");
    const QString q80 = question + repeat(QStringLiteral("y"), 80 - int(question.size()));
    EXPECT_EQ(Router::classify(q80, std::nullopt).first, Route::simple);
    EXPECT_EQ(Router::classify(q80 + QStringLiteral("y"), std::nullopt).first, Route::complex);

    const QString edit = QStringLiteral("Cambia el color ");
    const QString e90 = edit + repeat(QStringLiteral("z"), 90 - int(edit.size()));
    EXPECT_EQ(Router::classify(e90, std::nullopt),
              std::make_pair(Route::simple, QStringLiteral("pide «cambia color»")));
    EXPECT_EQ(Router::classify(e90 + QStringLiteral("z"), std::nullopt).first, Route::complex);
}

TEST(Router, FollowUpsKeepThePreviousRouteUpToFourteenWords)
{
    const QString fourteen =
        QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez once doce trece catorce");
    EXPECT_EQ(Router::classify(fourteen, Route::simple).first, Route::simple);
    EXPECT_EQ(Router::classify(fourteen + QStringLiteral(" quince"), Route::simple),
              std::make_pair(Route::complex, QStringLiteral("en la duda, el modelo potente")));
    // Complex words are looked at before a short follow-up.
    EXPECT_EQ(Router::classify(QStringLiteral("Optimízalo"), Route::simple).first, Route::complex);
}

TEST(Router, SameArgumentsSameAnswer)
{
    const QString text = QStringLiteral("Cambia el color del botón a azul");
    EXPECT_EQ(Router::classify(text, std::nullopt), Router::classify(text, std::nullopt));
    EXPECT_EQ(Router::commandStems.size(), 21);
    EXPECT_EQ(Router::commandStems.constFirst(), QStringLiteral("renombr"));
}

} // namespace
