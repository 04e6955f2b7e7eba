// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include "preview/PreviewMessage.h"

// What the table preview shows of a csv or tsv file: at most 1,000,000 bytes
// are read and at most 1,000 rows of 40 columns kept, the first row being the
// header. load() blocks for that one bounded read and the parse and keeps no
// state, so the view may run it on a worker thread and hand the value back.
struct TableContent
{
    static constexpr qint64 readLimit = 1000000;
    static constexpr int maxRows = 1000;
    static constexpr int maxColumns = 40;
    static constexpr int cellCharacters = 200; // shown in a cell, on one line
    static constexpr int helpCharacters = 500; // in a cell's help tag

    // How a grid line is shaded: the header, then clear and shaded lines by
    // turns.
    enum class Band { header, clear, shaded };

    QList<QStringList> rows;
    // The grid does not show the whole file: the read was cut, or the row
    // cap was reached (a file of exactly 1,000 rows counts as cut).
    bool truncated = false;
    bool loaded = false;

    friend bool operator==(const TableContent&, const TableContent&) = default;

    // Reads and parses the file: tab-separated when the extension is "tsv"
    // (in any case), else with the delimiter guessed from the first line.
    // A file that cannot be read or holds binary data gives no rows.
    static TableContent load(const QString& path);
    // load() on the preview threads. The view attaches its continuation
    // with QFuture::then(view, ...), so the value arrives on the GUI thread
    // and is dropped when the view is gone first.
    static QFuture<TableContent> loadInBackground(const QString& path);

    // The number of columns of the grid: the length of the longest row;
    // shorter rows are filled up with empty cells.
    int columnCount() const;
    // The text shown in a cell: the first 200 characters of its field
    // verbatim; empty for a filler cell or a place outside the grid.
    QString cellText(int row, int column) const;
    // The cell's help tag: the first 500 characters of its field.
    QString cellHelp(int row, int column) const;
    static Band band(int row);

    // The message shown instead of the grid once loading found no rows (an
    // unreadable, binary or empty file).
    bool showsMessage() const { return loaded && rows.isEmpty(); }
    static PreviewMessage message(const QString& path);
    // The notice under a grid that does not show the whole file.
    static QString notice();
};
