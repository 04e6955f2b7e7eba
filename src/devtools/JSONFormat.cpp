// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/JSONFormat.h"

#include "base/L10n.h"
#include "devtools/JsonText.h"

namespace {

void newLine(QString& out, const QString& indent, int level)
{
    out += u'\n';
    for (int i = 0; i < level; ++i)
        out += indent;
}

bool isBlank(const QString& s)
{
    for (QChar c : s) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

Result<QString> JSONFormat::format(const QString& text, bool pretty, const QString& indent, bool sortKeys)
{
    QString source;
    if (sortKeys) {
        Result<QString> sorted = JsonText::rewrite(text, true);
        if (!sorted)
            return Error{sorted.error()};
        source = sorted.value();
    } else {
        Result<void> valid = JsonText::validate(text);
        if (!valid)
            return Error{valid.error()};
        source = text;
    }
    return pretty ? JSONFormat::pretty(source, indent) : JSONFormat::minify(source);
}

QString JSONFormat::pretty(const QString& text, const QString& indent)
{
    QString out;
    out.reserve(text.size() + text.size() / 2);
    int level = 0;
    bool inString = false;
    bool escaped = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        const char16_t c = ch.unicode();
        if (inString) {
            out += ch;
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        switch (c) {
        case u'"':
            out += ch;
            inString = true;
            break;
        case u'{':
        case u'[': {
            const char16_t closer = c == u'{' ? u'}' : u']';
            qsizetype j = i + 1;
            while (j < n && text.at(j).isSpace())
                ++j;
            if (j < n && text.at(j).unicode() == closer) {
                out += ch;
                out += QChar(closer);
                i = j;
            } else {
                out += ch;
                ++level;
                newLine(out, indent, level);
            }
            break;
        }
        case u'}':
        case u']':
            level = level > 0 ? level - 1 : 0;
            newLine(out, indent, level);
            out += ch;
            break;
        case u',':
            out += ch;
            newLine(out, indent, level);
            break;
        case u':':
            out += QLatin1String(": ");
            break;
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QString JSONFormat::minify(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inString = false;
    bool escaped = false;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (inString) {
            out += ch;
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            out += ch;
            inString = true;
        } else if (!ch.isSpace()) {
            out += ch;
        }
    }
    return out;
}

QString JSONFormat::indentText(int indent)
{
    if (indent == 0)
        return QStringLiteral("\t");
    return indent < 1 ? QString() : QString(indent, u' ');
}

JSONToolOutput JSONFormat::toolOutput(const QString& input, int indent, bool sortKeys)
{
    if (isBlank(input))
        return {};
    Result<QString> r = format(input, indent != -1, indentText(indent), sortKeys);
    if (!r)
        return {QString(), tr_("JSON no válido: %1").arg(r.error())};
    return {r.value(), std::nullopt};
}
