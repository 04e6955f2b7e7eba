// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// The offsets, in UTF-16 code units, at which the lines of a text begin.
// The first is 0 and every line feed adds the offset after it, so a text
// that ends with a line feed has a final empty line; a carriage return is an
// ordinary character. Shared by the editor, its gutter and its minimap.
class DocumentIndex
{
public:
    // Recomputes the starts from scratch.
    void rebuild(const QString& text);
    // Follows an edit at `position` that removed `removed` units and put
    // `inserted` in their place: the starts after it move, the ones inside
    // it are replaced by those of the inserted text.
    void edit(qsizetype position, qsizetype removed, QStringView inserted);

    // The 0-based line that holds `offset`; offsets past the end give the
    // last line.
    int line(qsizetype offset) const;

    const QList<qsizetype>& starts() const { return m_starts; }
    int lineCount() const { return int(m_starts.size()); }

private:
    QList<qsizetype> m_starts{0};
};
