// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/MarkdownDocument.h"

#include "base/Text.h"

namespace {

// Without leading and trailing spaces and tabs (other white space, such as
// a no-break space, is text).
using Text::trimBlanks;

} // namespace

MarkdownRow MarkdownDocument::line(const QString& rawLine)
{
    QStringView untrimmed(rawLine);
    if (untrimmed.endsWith(u'\r'))
        untrimmed.chop(1);
    const QStringView t = trimBlanks(untrimmed);
    MarkdownRow row;

    qsizetype hashes = 0;
    while (hashes < t.size() && t.at(hashes) == u'#')
        ++hashes;
    if (hashes >= 1 && hashes <= 6 && hashes < t.size() && t.at(hashes) == u' ') {
        row.kind = MarkdownRow::Kind::heading;
        row.level = int(hashes);
        row.text = t.mid(hashes + 1).toString();
        return row;
    }
    if (t.startsWith(u"- ") || t.startsWith(u"* ")) {
        row.kind = MarkdownRow::Kind::bullet;
        row.text = t.mid(2).toString();
        int spaces = 0;
        while (spaces < untrimmed.size() && untrimmed.at(spaces) == u' ')
            ++spaces;
        row.indent = 6 * spaces;
        return row;
    }
    if (t.startsWith(u'>')) {
        row.kind = MarkdownRow::Kind::quote;
        row.text = trimBlanks(t.mid(1)).toString();
        return row;
    }
    if (t.startsWith(u'|')) {
        row.kind = MarkdownRow::Kind::tableRow;
        row.text = t.toString();
        return row;
    }
    if (t == u"---" || t == u"***") {
        row.kind = MarkdownRow::Kind::rule;
        return row;
    }
    if (!t.isEmpty()) {
        row.kind = MarkdownRow::Kind::paragraph;
        row.text = untrimmed.toString();
        return row;
    }
    return row; // blank
}

QList<MarkdownRow> MarkdownDocument::rows(const QList<MarkdownBlock>& blocks)
{
    QList<MarkdownRow> out;
    for (const MarkdownBlock& block : blocks) {
        if (block.code) {
            MarkdownRow row;
            row.kind = MarkdownRow::Kind::code;
            row.text = block.text;
            row.language = block.language;
            row.maxLines = codeLines;
            out.append(row);
            continue;
        }
        // Split at every line feed, empty pieces kept, and stop at the cap
        // without cutting the rest of the block into pieces.
        qsizetype start = 0;
        for (int n = 0; n < proseLines; ++n) {
            const qsizetype lf = block.text.indexOf(u'\n', start);
            const qsizetype end = lf < 0 ? block.text.size() : lf;
            MarkdownRow row = line(block.text.mid(start, end - start));
            if (row.kind != MarkdownRow::Kind::blank)
                out.append(std::move(row));
            if (lf < 0)
                break;
            start = lf + 1;
        }
    }
    return out;
}
