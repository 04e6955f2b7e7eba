// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include <QStringList>

#include "Sandbox.h"
#include "catalogue/SessionInfo.h"

// Writes JSON lines to `path` (one per element, each ended by a line feed)
// and returns the path.
inline QString writeLines(const QString& path, const std::vector<std::string>& lines)
{
    QByteArray data;
    for (const std::string& l : lines)
        data += QByteArray::fromStdString(l) + '\n';
    writeFile(path, data);
    return path;
}

// "user:text", "assistant:text", "tool:text" per entry, for compact checks.
inline QStringList describe(const QList<Entry>& entries)
{
    static const char* const kinds[] = {"user", "assistant", "tool", "system"};
    QStringList out;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.id != i)
            out.append(QStringLiteral("bad id %1 at %2").arg(e.id).arg(i));
        out.append(QString::fromLatin1(kinds[int(e.kind)]) + u':' + e.text);
    }
    return out;
}

inline QStringList qsl(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out.append(QString::fromUtf8(s));
    return out;
}
