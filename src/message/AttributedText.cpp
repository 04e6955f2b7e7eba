// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/AttributedText.h"

// Builds attributed text piece by piece. Since append() starts each new run at the old end of the
// text, runs stay in order without overlapping; plain() decides whether a piece needs a run, and
// sameAttributes() whether it can extend the last one.
bool AttributedText::Run::plain() const
{
    return !emphasis && !strong && !code && !strikethrough && !link && !colour;
}

bool AttributedText::Run::sameAttributes(const Run& other) const
{
    return emphasis == other.emphasis && strong == other.strong && code == other.code
           && strikethrough == other.strikethrough && link == other.link && colour == other.colour;
}

AttributedText AttributedText::plainText(const QString& text)
{
    AttributedText out;
    out.text = text;
    return out;
}

QList<QString> AttributedText::links() const
{
    QList<QString> out;
    for (const Run& run : runs) {
        if (run.link)
            out.append(*run.link);
    }
    return out;
}

void AttributedText::append(const QString& piece, const Run& attributes)
{
    if (piece.isEmpty())
        return;
    const qsizetype start = text.size();
    text += piece;
    if (attributes.plain())
        return;
    if (!runs.isEmpty()) {
        Run& last = runs.last();
        // Both tests are needed: "ab" then "cd", both strong, give one run of length 4, but a
        // plain piece between them keeps them apart.
        if (last.start + last.length == start && last.sameAttributes(attributes)) {
            last.length += piece.size();
            return;
        }
    }
    Run run = attributes;
    run.start = start;
    run.length = piece.size();
    runs.append(run);
}
