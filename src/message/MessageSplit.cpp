// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/MessageSplit.h"

#include <QStringList>

namespace {

// Spaces and tabs: the tab and the Unicode space separators.
bool isBlank(QChar c)
{
    // The category also takes in the no-break space, U+00A0, so a fence indented with one is still
    // found.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Serves the ends of joined prose, where a lone carriage return can remain because linesOf cuts at
// line feeds alone.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QStringView trimmedBlanks(QStringView line)
{
    qsizetype b = 0;
    qsizetype e = line.size();
    while (b < e && isBlank(line[b]))
        ++b;
    // Stops at b, so a line of nothing but blanks gives an empty view and never a negative length.
    while (e > b && isBlank(line[e - 1]))
        --e;
    return line.sliced(b, e - b);
}

QStringView trimmedLineBreaks(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isLineBreak(text[b]))
        ++b;
    while (e > b && isLineBreak(text[e - 1]))
        --e;
    return text.sliced(b, e - b);
}

// The lines of a text: cut at every line feed, empty pieces kept. A
// carriage return right before the line feed belongs to the line end, so
// text written with CR LF line ends splits like text with LF alone.
QList<QStringView> linesOf(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            // For "a\r\nb" the feed is at 2 and the return at 1, so the line is "a". The test i >
            // start keeps the look back inside the current line.
            const qsizetype end = (i > start && text[i - 1] == u'\r') ? i - 1 : i;
            lines.append(text.sliced(start, end - start));
            start = i + 1;
        }
    }
    // The rest after the last feed. It is empty for an empty text or one ending in a feed, so the
    // list has at least one line.
    lines.append(text.sliced(start));
    return lines;
}

// Needs a line already known to begin with the three backticks, since sliced(3) requires that
// length. "```  CPP x" gives "cpp"; the loop returns at its first word.
QString fenceLanguage(QStringView trimmedFence)
{
    const QStringView rest = trimmedFence.sliced(3);
    for (const QStringView word : rest.tokenize(u' ', Qt::SkipEmptyParts))
        return word.toString().toLower();
    return QString();
}

QString joined(const QList<QStringView>& lines)
{
    QString out;
    qsizetype size = 0;
    for (const QStringView line : lines)
        size += line.size() + 1;
    out.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += u'\n';
        out += lines[i];
    }
    return out;
}

} // namespace

// Goes over the lines once, gathering views into `text` in one of two lists; a flush copies them
// into a block of its own, so the result does not depend on `text` staying alive.
QList<MessageBlock> MessageSplit::blocks(const QString& text)
{
    QList<MessageBlock> out;
    QList<QStringView> prose;
    QList<QStringView> code;
    bool inCode = false;
    QString language;

    const auto flushProse = [&] {
        const QString all = joined(prose);
        const QStringView kept = trimmedLineBreaks(all);
        // Two fences with only empty lines between them end here without a block.
        if (!kept.isEmpty())
            out.append(MessageBlock::proseBlock(kept.toString()));
        prose.clear();
    };
    const auto flushCode = [&] {
        out.append(MessageBlock::codeBlock(language, joined(code)));
        code.clear();
        inCode = false;
    };

    for (const QStringView line : linesOf(text)) {
        const QStringView trimmed = trimmedBlanks(line);
        const bool fence = trimmed.startsWith(u"```");
        if (fence && !inCode) {
            // Comes before the code is gathered, so the prose above a fence precedes its block in
            // the result.
            flushProse();
            language = fenceLanguage(trimmed);
            inCode = true;
        } else if (fence) {
            flushCode();
        } else if (inCode) {
            code.append(line);
        } else {
            prose.append(line);
        }
    }
    // The prose list is empty while inside code, so after this the last flush adds nothing.
    if (inCode)
        flushCode();
    flushProse();
    return out;
}
