// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/RegexTester.h"

#include <algorithm>

#include "base/L10n.h"
#include "catalogue/CompiledRegex.h"

QString RegexTester::initialPattern()
{
    return QStringLiteral("\\b\\w+@\\w+\\.\\w+\\b");
}

QString RegexTester::initialText()
{
    return QStringLiteral("Escríbenos a hola@quorvantel.dev para cualquier duda\n"
                          "o a soporte@ejemplo.com si prefieres el soporte técnico.");
}

RegexRun RegexTester::run(const QString& pattern, const QString& text, bool ignoreCase, bool multiline)
{
    RegexRun out;
    if (pattern.isEmpty())
        return out;
    unsigned options = CompiledRegex::NoOption;
    if (ignoreCase)
        options |= CompiledRegex::CaseInsensitive;
    if (multiline)
        options |= CompiledRegex::AnchorsMatchLines;
    Result<CompiledRegex> compiled = CompiledRegex::compile(pattern, options);
    if (!compiled) {
        out.invalid = true;
        return out;
    }
    out.hasExpression = true;
    const SafeMatches found = compiled->safeMatches(text, std::nullopt, kMatchLimit, kBudgetSeconds);
    out.timedOut = found.timedOut;

    // Line and column advance incrementally: the matches come in text order.
    qsizetype scanned = 0;
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (const RegexMatch& m : found.matches) {
        if (out.matches.size() >= kMatchLimit)
            break;
        const TextRange whole = m.range();
        const qsizetype start = std::clamp<qsizetype>(whole.location, 0, text.size());
        for (; scanned < start; ++scanned) {
            if (text.at(scanned) == u'\n') {
                ++line;
                lineStart = scanned + 1;
            }
        }
        ListedMatch listed;
        listed.text = text.mid(whole.location, whole.length);
        listed.line = line;
        listed.column = start - lineStart + 1;
        listed.range = whole;
        for (qsizetype k = 1; k < m.ranges.size(); ++k) {
            const TextRange g = m.ranges.at(k);
            if (g.location < 0)
                continue; // took no part in the match
            listed.groups.append(text.mid(g.location, g.length));
        }
        out.matches.append(listed);
    }
    return out;
}

QList<TextRange> RegexRun::marks() const
{
    QList<TextRange> out;
    out.reserve(matches.size());
    for (const ListedMatch& m : matches) {
        if (m.range.length > 0)
            out.append(m.range);
    }
    return out;
}

QString RegexTester::invalidText()
{
    return tr_("Expresión no válida");
}

QString RegexTester::timedOutText()
{
    return tr_("La expresión tarda demasiado: se cortó la búsqueda.");
}

QString RegexTester::groupsText(const ListedMatch& match)
{
    QStringList parts;
    for (qsizetype k = 0; k < match.groups.size(); ++k)
        parts.append(QStringLiteral("$%1=%2").arg(QString::number(k + 1), match.groups.at(k)));
    return parts.join(QStringLiteral("  "));
}

QString RegexTester::positionText(const ListedMatch& match)
{
    return QStringLiteral("L%1:C%2").arg(match.line).arg(match.column);
}

QString RegexTester::countText(qsizetype count)
{
    return tr_("%1 coincidencias").arg(count);
}
