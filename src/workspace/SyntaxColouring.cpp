// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/SyntaxColouring.h"

#include <cstdint>
#include <vector>

namespace {

// The members of ICU's \w and \s, for use inside a character class.
constexpr QStringView icuWord = u"\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}";
constexpr QStringView icuSpace = u"\\t\\n\\x{0B}\\f\\r\\x{85}\\p{Z}";
// The characters ICU's word boundary looks through: combining (grapheme
// extending) characters and format characters.
constexpr QStringView icuSkipped = u"\\p{Grapheme_Extend}\\p{Cf}";
// How many such characters in a row the rewritten boundary looks through
// (the engine's look-behind has a fixed length per alternative).
constexpr int skippedRun = 4;

// ICU's \b: no boundary before a skipped character; otherwise a boundary
// where the next character's being a word character differs from that of
// the nearest earlier character that is not skipped.
QString icuWordBoundary()
{
    const QString w = u"[" + icuWord + u"]";
    const QString e = u"[" + icuSkipped + u"]";
    QString previousIsWord = QStringLiteral("(?<=");
    for (int k = 0; k <= skippedRun; ++k) {
        if (k > 0)
            previousIsWord += u'|';
        previousIsWord += u"(?!" + e + u")" + w;
        if (k > 0)
            previousIsWord += e + u"{" + QString::number(k) + u"}";
    }
    previousIsWord += u')';
    return u"(?:(?!" + e + u")(?:(?=" + w + u")(?!" + previousIsWord + u")|(?!" + w + u")" + previousIsWord + u"))";
}

// A text with an unpaired surrogate is not valid UTF-16 and the engine
// refuses to match in it; such units become U+FFFD (one unit each, so every
// position stays where it was).
QString validSubject(const QString& text)
{
    const qsizetype n = text.size();
    const QChar* d = text.constData();
    QString copy;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = d[i];
        bool lone = false;
        if (c.isHighSurrogate())
            lone = !(i + 1 < n && d[i + 1].isLowSurrogate());
        else if (c.isLowSurrogate())
            lone = !(i > 0 && d[i - 1].isHighSurrogate());
        if (lone) {
            if (copy.isEmpty())
                copy = text;
            copy[i] = QChar(QChar::ReplacementCharacter);
        } else if (c.isHighSurrogate()) {
            ++i; // the pair is whole
        }
    }
    return copy.isEmpty() ? text : copy;
}

} // namespace

QString SyntaxColouring::enginePattern(const QString& icuPattern)
{
    QString out;
    out.reserve(icuPattern.size() + 64);
    // ICU's line terminators for ".", "^" and "$".
    out += u"(*ANY)";
    bool inClass = false;
    const qsizetype n = icuPattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = icuPattern[i];
        if (c == u'\\' && i + 1 < n) {
            const QChar e = icuPattern[i + 1];
            ++i;
            if (inClass) {
                if (e == u'w')
                    out += icuWord;
                else if (e == u's')
                    out += icuSpace;
                else if (e == u'd')
                    out += u"\\p{Nd}";
                else
                    out += QStringView(icuPattern).sliced(i - 1, 2);
                continue;
            }
            if (e == u'b')
                out += icuWordBoundary();
            else if (e == u'B')
                out += u"(?!" + icuWordBoundary() + u")";
            else if (e == u'w')
                out += u"[" + icuWord + u"]";
            else if (e == u'W')
                out += u"[^" + icuWord + u"]";
            else if (e == u's')
                out += u"[" + icuSpace + u"]";
            else if (e == u'S')
                out += u"[^" + icuSpace + u"]";
            else if (e == u'd')
                out += u"\\p{Nd}";
            else if (e == u'D')
                out += u"\\P{Nd}";
            else
                out += QStringView(icuPattern).sliced(i - 1, 2);
            continue;
        }
        if (!inClass && c == u'[') {
            inClass = true;
            out += c;
            // A "^" right after the bracket negates the class.
            if (i + 1 < n && icuPattern[i + 1] == u'^') {
                out += u'^';
                ++i;
            }
            continue;
        }
        if (inClass && c == u']')
            inClass = false;
        out += c;
    }
    return out;
}

std::optional<QRegularExpression> SyntaxColouring::compile(const Syntax::Rule& rule)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (rule.options == Syntax::Options::anchorsMatchLines)
        options |= QRegularExpression::MultilineOption;
    QRegularExpression re(enginePattern(rule.pattern), options);
    if (!re.isValid())
        return std::nullopt;
    re.optimize();
    return re;
}

QList<SyntaxColouring::Span> SyntaxColouring::spans(const QString& text, const QList<Syntax::Rule>& rules)
{
    return spans(text, rules, std::stop_token());
}

QList<SyntaxColouring::Span> SyntaxColouring::spans(const QString& text, const QList<Syntax::Rule>& rules,
                                                    std::stop_token stop)
{
    QList<Span> out;
    if (text.isEmpty() || rules.isEmpty())
        return out;
    const QString subject = validSubject(text);
    const qsizetype n = subject.size();
    // One colour per code unit; -1 is the base colour.
    std::vector<std::int8_t> colours(std::size_t(n), -1);
    for (const Syntax::Rule& rule : rules) {
        if (stop.stop_requested())
            return {};
        const std::optional<QRegularExpression> re = compile(rule);
        if (!re)
            continue;
        const auto value = std::int8_t(rule.colour);
        QRegularExpressionMatchIterator it = re->globalMatch(subject);
        while (it.hasNext()) {
            if (stop.stop_requested())
                return {};
            const QRegularExpressionMatch m = it.next();
            const qsizetype start = m.capturedStart();
            const qsizetype end = m.capturedEnd();
            if (start < 0 || end <= start || end > n)
                continue;
            std::fill(colours.begin() + start, colours.begin() + end, value);
        }
    }
    qsizetype i = 0;
    while (i < n) {
        const std::int8_t c = colours[std::size_t(i)];
        qsizetype j = i + 1;
        while (j < n && colours[std::size_t(j)] == c)
            ++j;
        if (c >= 0)
            out.append({i, j - i, Syntax::Colour(c)});
        i = j;
    }
    return out;
}
