// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devtools/DevTool.h"
#include "devtools/TwoWayConversion.h"

namespace {

QStringList titlesOf(const DevToolSection& s)
{
    QStringList out;
    for (DevTool t : s.tools)
        out.append(DevToolCatalogue::title(t));
    return out;
}

} // namespace

TEST(DevToolCatalogue, SixteenToolsInSidebarOrderWithTheirTexts)
{
    struct Row
    {
        const char* id;
        const char* group;
        const char* title;
        const char* symbol;
    };
    const Row expected[] = {
        {"json", "Formatear", "JSON: formatear y validar", "curlybraces"},
        {"jwt", "Codificar / decodificar", "Decodificar JWT", "key.horizontal"},
        {"base64", "Codificar / decodificar", "Base64", "textformat.abc"},
        {"url", "Codificar / decodificar", "Codificar URL", "link"},
        {"html", "Codificar / decodificar", "Entidades HTML", "chevron.left.slash.chevron.right"},
        {"hash", "Generar", "Hash (MD5, SHA)", "number"},
        {"uuid", "Generar", "UUID", "barcode"},
        {"password", "Generar", "Contraseñas", "lock.rotation"},
        {"lorem", "Generar", "Lorem ipsum", "text.alignleft"},
        {"timestamp", "Convertir", "Fecha Unix", "clock"},
        {"numberBase", "Convertir", "Bases numéricas", "01.square"},
        {"color", "Convertir", "Colores", "paintpalette"},
        {"textCase", "Texto", "Mayúsculas / estilos", "textformat"},
        {"regex", "Texto", "Probar expresiones regulares", "asterisk.circle"},
        {"diff", "Texto", "Comparar textos", "arrow.left.arrow.right"},
        {"stats", "Texto", "Contar texto", "chart.bar.doc.horizontal"},
    };
    const QList<DevTool>& all = DevToolCatalogue::allCases();
    ASSERT_EQ(all.size(), 16);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(expected[i].id);
        const DevTool t = all.at(i);
        EXPECT_EQ(DevToolCatalogue::id(t), QString::fromUtf8(expected[i].id));
        EXPECT_EQ(DevToolCatalogue::group(t), QString::fromUtf8(expected[i].group));
        EXPECT_EQ(DevToolCatalogue::title(t), QString::fromUtf8(expected[i].title));
        EXPECT_EQ(DevToolCatalogue::symbol(t), QString::fromUtf8(expected[i].symbol));
        EXPECT_EQ(DevToolCatalogue::fromId(DevToolCatalogue::id(t)), t);
    }
    EXPECT_EQ(DevToolCatalogue::fromId(QStringLiteral("JSON")), std::nullopt);
    EXPECT_EQ(DevToolCatalogue::fromId(QStringLiteral("nada")), std::nullopt);
    EXPECT_EQ(DevToolCatalogue::groups(),
              (QStringList{"Formatear", "Codificar / decodificar", "Generar", "Convertir", "Texto"}));
}

TEST(DevToolCatalogue, SearchFiltersByTitleOrIdUntrimmedAndCaseless)
{
    EXPECT_EQ(DevToolCatalogue::sections(QString()).size(), 5);
    EXPECT_TRUE(DevToolCatalogue::sections(QStringLiteral("zzzz")).isEmpty());

    const auto json = DevToolCatalogue::sections(QStringLiteral("json"));
    ASSERT_EQ(json.size(), 1);
    EXPECT_EQ(json.at(0).group, QStringLiteral("Formatear"));
    EXPECT_EQ(json.at(0).tools, QList<DevTool>{DevTool::json});

    for (const char* q : {"codificar", "CODIFICAR", "Codificar"}) {
        const auto s = DevToolCatalogue::sections(QString::fromUtf8(q));
        ASSERT_EQ(s.size(), 1) << q;
        EXPECT_EQ(s.at(0).group, QStringLiteral("Codificar / decodificar"));
        EXPECT_EQ(titlesOf(s.at(0)), (QStringList{"Decodificar JWT", "Codificar URL"}));
    }

    const auto base = DevToolCatalogue::sections(QStringLiteral("base"));
    ASSERT_EQ(base.size(), 2);
    EXPECT_EQ(titlesOf(base.at(0)), QStringList{"Base64"});
    EXPECT_EQ(titlesOf(base.at(1)), QStringList{"Bases numéricas"});

    EXPECT_TRUE(DevToolCatalogue::sections(QStringLiteral(" json")).isEmpty());
    const auto jwt = DevToolCatalogue::sections(QStringLiteral(" jwt"));
    ASSERT_EQ(jwt.size(), 1);
    EXPECT_EQ(titlesOf(jwt.at(0)), QStringList{"Decodificar JWT"});
}

TEST(TwoWayConversion, PairsOfTheThreeEncodersAndTheFailureMessage)
{
    for (DevTool t : DevToolCatalogue::allCases()) {
        const bool twoWay = t == DevTool::base64 || t == DevTool::url || t == DevTool::html;
        EXPECT_EQ(TwoWayConversion::forTool(t).has_value(), twoWay) << DevToolCatalogue::id(t).toStdString();
    }
    const auto b64 = *TwoWayConversion::forTool(DevTool::base64);
    EXPECT_EQ(b64.encodeLabel, QStringLiteral("Codificar"));
    EXPECT_EQ(b64.decodeLabel, QStringLiteral("Decodificar"));

    const TwoWayOutcome failed = TwoWayConversion::run(b64.decode, QStringLiteral("a"));
    EXPECT_EQ(failed.output, QString());
    EXPECT_EQ(failed.error, QStringLiteral("No se pudo convertir: revisa el texto de entrada."));

    // The input is used as it stands: the spaces are encoded too.
    const TwoWayOutcome ok = TwoWayConversion::run(b64.encode, QStringLiteral(" hola "));
    EXPECT_EQ(ok.output, QStringLiteral("IGhvbGEg"));
    EXPECT_EQ(ok.error, std::nullopt);

    const auto url = *TwoWayConversion::forTool(DevTool::url);
    EXPECT_EQ(TwoWayConversion::run(url.encode, QStringLiteral("a b")).output, QStringLiteral("a%20b"));
    EXPECT_TRUE(TwoWayConversion::run(url.decode, QStringLiteral("%zz")).error.has_value());
    const auto html = *TwoWayConversion::forTool(DevTool::html);
    EXPECT_EQ(TwoWayConversion::run(html.decode, QStringLiteral("&lt;")).output, QStringLiteral("<"));
    EXPECT_EQ(TwoWayConversion::run(html.encode, QStringLiteral("<")).output, QStringLiteral("&lt;"));
}
