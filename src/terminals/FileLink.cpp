// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/FileLink.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr qsizetype kMaxLength = 1999;

bool hasControlOrFormat(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        if (cat == QChar::Other_Control || cat == QChar::Other_Format)
            return true;
    }
    return false;
}

QString trimSpaces(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from).category() == QChar::Separator_Space)
        ++from;
    while (to > from && text.at(to - 1).category() == QChar::Separator_Space)
        --to;
    return text.mid(from, to - from);
}

bool exists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

std::optional<QUrl> FileLink::resolve(const QString& text, const QString& base, const QString& home)
{
    if (text.size() > kMaxLength || hasControlOrFormat(text))
        return std::nullopt;
    const QString trimmed = trimSpaces(text);

    QString path;
    if (trimmed.toLower().startsWith(QLatin1String("file:"))) {
        const QUrl url(trimmed, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            return std::nullopt;
        const QString host = url.host();
        if (!host.isEmpty() && host != QLatin1String("localhost"))
            return std::nullopt;
        path = url.path(QUrl::FullyDecoded);
    } else {
        static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]+:(?![0-9])"));
        if (scheme.match(trimmed).hasMatch())
            return std::nullopt;
        path = trimmed;
    }

    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = home + path.mid(1);
    if (!path.startsWith(QLatin1Char('/'))) {
        if (base.isEmpty())
            return std::nullopt;
        QString folder = base;
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        path = (folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')) + path;
    }

    QStringList candidates{path};
    static const QString trailing = QStringLiteral(".,:;)]}>'\"`");
    QString current = path;
    while (!current.isEmpty() && trailing.contains(current.back())) {
        current.chop(1);
        candidates.append(current);
    }
    static const QRegularExpression lineColumn(QStringLiteral("(:[0-9]+){1,2}$"));
    const QRegularExpressionMatch m = lineColumn.match(current);
    if (m.hasMatch())
        candidates.append(current.left(m.capturedStart()));

    for (const QString& candidate : std::as_const(candidates)) {
        if (exists(candidate))
            return QUrl::fromLocalFile(QDir::cleanPath(candidate));
    }
    return std::nullopt;
}
