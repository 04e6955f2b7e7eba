// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/FolderSignature.h"

#include <algorithm>
#include <cmath>

#include <dirent.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QSet>

#include "workspace/FileNode.h"

namespace {

// The time in the shortest decimal form that reads back as the same
// number, always with a fractional part.
QString secondsText(double seconds)
{
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

struct Walk
{
    int limit = 0;
    int counted = 0;
    QString out;

    // False once the limit stops the walk.
    bool folder(const QByteArray& dir)
    {
        DIR* handle = ::opendir(dir.constData());
        if (!handle)
            return true;
        QList<QByteArray> names;
        while (const dirent* entry = ::readdir(handle)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(handle);
        std::sort(names.begin(), names.end());
        const QSet<QString>& ignored = FileNode::ignored();
        for (const QByteArray& name : names) {
            if (ignored.contains(QFile::decodeName(name)))
                continue;
            if (counted >= limit)
                return false;
            ++counted;
            const QByteArray path = dir.endsWith('/') ? QByteArray(dir + name) : QByteArray(dir + '/' + name);
            struct stat st
            {
            };
            const bool known = ::lstat(path.constData(), &st) == 0;
            const qint64 size = known ? qint64(st.st_size) : 0;
            const double seconds = known ? double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9 : 0.0;
            out += QFile::decodeName(path) + QLatin1Char('|') + QString::number(size) + QLatin1Char('|')
                   + secondsText(seconds) + QLatin1Char('\n');
            if (known && S_ISDIR(st.st_mode) && !folder(path))
                return false;
        }
        return true;
    }
};

} // namespace

QString FolderSignature::of(const QString& root, int limit)
{
    Walk walk;
    walk.limit = limit;
    walk.folder(QFile::encodeName(root));
    return walk.out;
}
