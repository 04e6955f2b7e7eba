// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/TextCase.h"

#include "base/L10n.h"
#include "base/Text.h"

namespace {

bool isAlphanumeric(char32_t cp)
{
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// First code point upper-case, the rest lower-case.
QString capitaliseWord(const QString& word)
{
    if (word.isEmpty())
        return word;
    const qsizetype first = word.at(0).isHighSurrogate() && word.size() > 1 && word.at(1).isLowSurrogate() ? 2 : 1;
    return word.left(first).toUpper() + word.mid(first).toLower();
}

QString joined(const QStringList& words, QChar separator, QString (*change)(const QString&))
{
    QStringList out;
    out.reserve(words.size());
    for (const QString& w : words)
        out.append(change(w));
    return separator.isNull() ? out.join(QString()) : out.join(separator);
}

QString lower(const QString& s)
{
    return s.toLower();
}

QString upper(const QString& s)
{
    return s.toUpper();
}

} // namespace

QString TextCase::initialInput()
{
    return QStringLiteral("Hola mundo desde Quorvantel");
}

QStringList TextCase::words(const QString& text)
{
    QString spaced;
    spaced.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        spaced += text.at(i);
        if (c >= u'a' && c <= u'z' && i + 1 < text.size()) {
            const char16_t next = text.at(i + 1).unicode();
            if (next >= u'A' && next <= u'Z')
                spaced += u' ';
        }
    }
    QStringList out;
    QString current;
    const qsizetype n = spaced.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = spaced.at(i).unicode();
        qsizetype units = 1;
        if (spaced.at(i).isHighSurrogate() && i + 1 < n && spaced.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(spaced.at(i), spaced.at(i + 1));
            units = 2;
        }
        if (isAlphanumeric(cp)) {
            current += QStringView(spaced).mid(i, units);
        } else if (!current.isEmpty()) {
            out.append(current);
            current.clear();
        }
        i += units - 1;
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

QString TextCase::capitalised(const QString& text)
{
    QString out;
    out.reserve(text.size());
    QString word;
    for (QChar c : text) {
        if (c.isSpace()) {
            out += capitaliseWord(word);
            word.clear();
            out += c;
        } else {
            word += c;
        }
    }
    out += capitaliseWord(word);
    return out;
}

QList<ValueRow> TextCase::rows(const QString& text)
{
    const QStringList w = words(text);
    QString camel;
    for (qsizetype i = 0; i < w.size(); ++i)
        camel += i == 0 ? w.at(i).toLower() : capitaliseWord(w.at(i));
    return {
        {QStringLiteral("camelCase"), camel},
        {QStringLiteral("PascalCase"), joined(w, QChar(), capitaliseWord)},
        {QStringLiteral("snake_case"), joined(w, u'_', lower)},
        {QStringLiteral("kebab-case"), joined(w, u'-', lower)},
        {QStringLiteral("CONSTANT_CASE"), joined(w, u'_', upper)},
        {tr_("MAYÚSCULAS"), text.toUpper()},
        {tr_("minúsculas"), text.toLower()},
        {tr_("Título"), capitalised(text)},
    };
}

TextStatistics TextCase::statistics(const QString& text)
{
    TextStatistics s;
    s.characters = Text::graphemeCount(text);
    bool inWord = false;
    for (QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++s.words;
        inWord = !space;
    }
    s.lines = text.isEmpty() ? 0 : text.count(u'\n') + 1;
    // UTF-8 length counted in place: a long text is not copied to count it.
    // An unpaired surrogate would be written as U+FFFD, three bytes.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            s.bytes += 1;
        } else if (c < 0x800) {
            s.bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            s.bytes += 4;
            ++i;
        } else {
            s.bytes += 3;
        }
    }
    s.minutes = s.words == 0 ? 0 : std::max<qint64>(1, s.words / 200);
    return s;
}
