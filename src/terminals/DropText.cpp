// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/DropText.h"

#include <QStringList>

namespace {

bool hasControl(const QString& path)
{
    for (const char32_t c : path.toUcs4()) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            return true;
    }
    return false;
}

bool plain(char32_t c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '/':
    case '.':
    case '_':
    case '-':
    case '+':
    case ',':
    case ':':
    case '@':
    case '%':
    case '=':
        return true;
    default:
        return false;
    }
}

} // namespace

QString DropText::quoted(const QString& path)
{
    QString out;
    out.reserve(path.size() + 8);
    for (const char32_t c : path.toUcs4()) {
        if (c <= 127 && !plain(c))
            out.append(QLatin1Char('\\'));
        out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

QString DropText::text(const QList<QUrl>& urls)
{
    QStringList words;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty() || hasControl(path))
            continue;
        words.append(quoted(path));
    }
    if (words.isEmpty())
        return {};
    return words.join(QLatin1Char(' ')) + QLatin1Char(' ');
}
