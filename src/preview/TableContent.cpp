// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/TableContent.h"

#include <algorithm>

#include <QtConcurrent/QtConcurrentRun>

#include "base/L10n.h"
#include "base/Text.h"
#include "preview/CSV.h"
#include "preview/FileText.h"
#include "preview/PreviewPool.h"
#include "preview/PreviewType.h"

namespace {

// The first `n` characters of a field without scanning all of it: a field
// can hold the rest of a 1 MB file (an unclosed quote), and cells are cut on
// every paint. Boundaries inside a prefix of the text are those of the whole
// text except at its very end, so the prefix answer holds whenever it has
// more than `n` characters.
QString firstCharacters(const QString& s, int n)
{
    const qsizetype probe = qsizetype(n) * 4 + 16;
    if (s.size() > probe) {
        const QString head = s.left(probe);
        if (Text::longerThan(head, n))
            return Text::graphemePrefix(head, n);
    }
    return Text::graphemePrefix(s, n);
}

} // namespace

TableContent TableContent::load(const QString& path)
{
    TableContent content;
    if (const auto read = FileText::read(path, readLimit)) {
        const QChar delimiter =
            PreviewType::extension(path) == QLatin1String("tsv") ? QChar(u'\t') : CSV::delimiter(read->text);
        content.rows = CSV::parse(read->text, delimiter, maxRows, maxColumns);
        content.truncated = read->truncated || content.rows.size() > maxRows - 1;
    }
    content.loaded = true;
    return content;
}

int TableContent::columnCount() const
{
    qsizetype longest = 0;
    for (const QStringList& row : rows)
        longest = std::max(longest, row.size());
    return int(longest);
}

QString TableContent::cellText(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return {};
    return firstCharacters(rows.at(row).at(column), cellCharacters);
}

QString TableContent::cellHelp(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return {};
    return firstCharacters(rows.at(row).at(column), helpCharacters);
}

TableContent::Band TableContent::band(int row)
{
    if (row == 0)
        return Band::header;
    return row % 2 == 1 ? Band::clear : Band::shaded;
}

PreviewMessage TableContent::message(const QString& path)
{
    return PreviewMessage{path, tr_("No se pudo leer el archivo"), QStringLiteral("tablecells")};
}

QString TableContent::notice()
{
    return tr_("Archivo grande: se muestra solo el principio.");
}

QFuture<TableContent> TableContent::loadInBackground(const QString& path)
{
    return QtConcurrent::run(&PreviewPool::shared(), [path] { return load(path); });
}
