// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "devtools/NumberBase.h"

// The figures of the text-statistics tool.
struct TextStatistics
{
    qint64 characters = 0; // user-perceived characters
    qint64 words = 0;      // runs of characters that are not whitespace
    qint64 lines = 0;      // 0 for an empty text, else line feeds + 1
    qint64 bytes = 0;      // UTF-8 length
    qint64 minutes = 0;    // words / 200, at least 1 when there are words

    friend bool operator==(const TextStatistics&, const TextStatistics&) = default;
};

// Naming styles and counts of the text tools.
namespace TextCase {

// The tool's first text, "Hola mundo desde Quorvantel".
QString initialInput();

// The words of a text: a space goes between a lower-case ASCII letter and a
// following upper-case ASCII letter, then the text is split at every
// character that is not a letter, mark or digit, empty pieces dropped.
QStringList words(const QString& text);

// Word capitalisation: in every word (separated by whitespace) the first
// character upper-case and the others lower-case.
QString capitalised(const QString& text);

// The eight rows: "camelCase", "PascalCase", "snake_case", "kebab-case",
// "CONSTANT_CASE" from the words, then "MAYÚSCULAS", "minúsculas" and
// "Título" of the whole text.
QList<ValueRow> rows(const QString& text);

// The five figures of the statistics tool.
TextStatistics statistics(const QString& text);

} // namespace TextCase
