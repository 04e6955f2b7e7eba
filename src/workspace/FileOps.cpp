// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/FileOps.h"

#include "base/Text.h"

#include <climits>
#include <cstdlib>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString lastComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString parentFolder(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

std::optional<QString> realPath(const QString& path)
{
    char buffer[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), buffer) == nullptr)
        return std::nullopt;
    return QFile::decodeName(buffer);
}

} // namespace

QString FileOps::relative(const QString& path, const QString& root)
{
    const QString prefix = root + QLatin1Char('/');
    if (path.startsWith(prefix))
        return path.mid(prefix.size());
    return path;
}

bool FileOps::isInside(const QString& path, const QString& root)
{
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

QString FileOps::trimBlanks(const QString& text)
{
    return Text::trimBlanks(text).toString();
}

QString FileOps::extension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

bool FileOps::exists(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString FileOps::uniqueURL(const QString& path)
{
    if (!exists(path))
        return path;
    const QString folder = parentFolder(path);
    const QString name = lastComponent(path);
    const QString ext = extension(name);
    const QString base = ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
    for (qint64 n = 1;; ++n) {
        QString candidate = base + QStringLiteral(" copia");
        if (n > 1)
            candidate += QLatin1Char(' ') + QString::number(n);
        if (!ext.isEmpty())
            candidate += QLatin1Char('.') + ext;
        const QString full = withSlash(folder) + candidate;
        if (!exists(full))
            return full;
    }
}

bool FileOps::staysInside(const QString& path, const QString& root)
{
    const std::optional<QString> realRoot = realPath(root);
    if (!realRoot)
        return false;
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    const QString rootPrefix = withSlash(cleanRoot);
    if (!cleanPath.startsWith(rootPrefix))
        return false;
    const QStringList parts = cleanPath.mid(rootPrefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);

    // The deepest part of the path that exists decides where the rest lands.
    QString existing = cleanRoot;
    qsizetype used = 0;
    while (used < parts.size()) {
        const QString next = withSlash(existing) + parts.at(used);
        if (!exists(next))
            break;
        existing = next;
        ++used;
    }
    // A dangling or looping link cannot be resolved; writing through it could
    // land anywhere.
    const std::optional<QString> resolved = realPath(existing);
    if (!resolved)
        return false;
    QString landing = *resolved;
    for (qsizetype i = used; i < parts.size(); ++i)
        landing = withSlash(landing) + parts.at(i);
    return landing.startsWith(withSlash(*realRoot));
}

std::optional<QString> FileOps::target(const QString& name, const QString& folder, const QString& root)
{
    const QString text = trimBlanks(name);
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')) || text.contains(QLatin1String(".."))
        || text.contains(QChar(0)))
        return std::nullopt;
    const QString candidate = withSlash(folder) + text;
    if (!QDir::cleanPath(candidate).startsWith(withSlash(QDir::cleanPath(root))))
        return std::nullopt;
    if (!staysInside(candidate, root))
        return std::nullopt;
    return candidate;
}
