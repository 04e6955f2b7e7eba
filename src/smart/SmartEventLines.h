// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>

// Cuts a tool's standard output into its events: one JSON object per line
// ending in a line feed. A line that is not one JSON object (an empty line,
// an array, two objects, a fragment) is skipped; bytes after the last line
// feed wait for more data and are dropped if the stream ends first.
//
// Keeps the unfinished line only, so a stream of any length costs the
// longest line in memory; a long line is scanned once, not at every read.
class SmartEventLines final
{
public:
    // The complete events of `data` appended to what came before, in order.
    QList<QJsonObject> feed(QByteArrayView data);

    // Bytes of an unfinished last line (discarded at the end of the stream).
    qsizetype pending() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    qsizetype m_scanned = 0; // bytes of m_buffer already known to hold no line feed
};
