// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "devtools/TextCase.h"

namespace {

QStringList values(const QList<ValueRow>& rows)
{
    QStringList out;
    for (const ValueRow& r : rows)
        out.append(r.value);
    return out;
}

} // namespace

TEST(TextCase, InitialTextInEveryStyle)
{
    const QList<ValueRow> rows = TextCase::rows(TextCase::initialInput());
    QStringList labels;
    for (const ValueRow& r : rows)
        labels.append(r.label);
    EXPECT_EQ(labels, (QStringList{"camelCase", "PascalCase", "snake_case", "kebab-case", "CONSTANT_CASE", "MAYÚSCULAS",
                                   "minúsculas", "Título"}));
    EXPECT_EQ(values(rows),
              (QStringList{"holaMundoDesdeQuorvantel", "HolaMundoDesdeQuorvantel", "hola_mundo_desde_quorvantel",
                           "hola-mundo-desde-quorvantel", "HOLA_MUNDO_DESDE_QUORVANTEL", "HOLA MUNDO DESDE QUORVANTEL",
                           "hola mundo desde quorvantel", "Hola Mundo Desde Quorvantel"}));
}

TEST(TextCase, WordsSplitCamelCaseButNotRunsOfCapitals)
{
    EXPECT_EQ(TextCase::words(QStringLiteral("loadJSONFile")), (QStringList{"load", "JSONFile"}));
    EXPECT_EQ(TextCase::rows(QStringLiteral("loadJSONFile")).at(1).value, QStringLiteral("LoadJsonfile"));
    // Accented letters stay inside words and do not split them.
    EXPECT_EQ(TextCase::words(QStringLiteral("canciónÉpica añoNuevo")), (QStringList{"canciónÉpica", "año", "Nuevo"}));
    // Letters with combining marks and digits of any script count as word characters.
    EXPECT_EQ(TextCase::words(QStringLiteral("cafe\u0301-v2 ٣x")), (QStringList{"cafe\u0301", "v2", "٣x"}));
    EXPECT_EQ(TextCase::rows(QStringLiteral("mi_variable-rara.ext")).at(0).value, QStringLiteral("miVariableRaraExt"));
}

TEST(TextCase, PunctuationOnlyGivesEmptyJoinedStyles)
{
    const QString in = QStringLiteral("¡¿ -- !! ??");
    const QStringList v = values(TextCase::rows(in));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v.at(i), QString()) << i;
    EXPECT_EQ(v.at(5), in);
    EXPECT_EQ(v.at(6), in);
    EXPECT_EQ(v.at(7), in);
}

TEST(TextCase, CapitalisationLowersTheRestOfEachWord)
{
    EXPECT_EQ(TextCase::capitalised(QStringLiteral("el API de ÉXITO\tya")), QStringLiteral("El Api De Éxito\tYa"));
    EXPECT_EQ(TextCase::rows(QStringLiteral("straße")).at(5).value, QStringLiteral("STRASSE"));
}

TEST(TextStatistics, Figures)
{
    struct Case
    {
        QString in;
        TextStatistics s;
    };
    const Case cases[] = {
        {QString(), {0, 0, 0, 0, 0}},
        {QStringLiteral(" "), {1, 0, 1, 1, 0}},
        {QStringLiteral("hola mundo\n"), {11, 2, 2, 11, 1}},
        {QStringLiteral("a\r\nb"), {3, 2, 2, 4, 1}},              // CR LF is one character
        {QStringLiteral("👩‍👩‍👧"), {1, 1, 1, 18, 1}}, // one cluster of five code points
        {QStringLiteral("uno\u00A0dos\u2003tres"), {12, 3, 1, 15, 1}},
        {QString(QChar(0xD800)), {1, 1, 1, 3, 1}}, // written as U+FFFD
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextCase::statistics(c.in), c.s) << c.in.toStdString();

    auto words = [](int n) {
        QStringList w;
        for (int i = 0; i < n; ++i)
            w.append(QStringLiteral("palabra"));
        return w.join(u' ');
    };
    EXPECT_EQ(TextCase::statistics(words(199)).minutes, 1);
    EXPECT_EQ(TextCase::statistics(words(200)).minutes, 1);
    EXPECT_EQ(TextCase::statistics(words(399)).minutes, 1);
    EXPECT_EQ(TextCase::statistics(words(400)).minutes, 2);
    EXPECT_EQ(TextCase::statistics(words(400)).words, 400);
}
