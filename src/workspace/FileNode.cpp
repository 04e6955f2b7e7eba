// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/FileNode.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QCollator>
#include <QFile>
#include <QHashFunctions>
#include <QLocale>

namespace {

struct Entry
{
    QString name;
    QString path;
    // The entry itself (a link is not followed) is a folder; an entry
    // whose status cannot be read counts as a file.
    bool isDir = false;
};

// The order of the desktop's file browser: case ignored, digit runs by value,
// by the user's locale; ties keep the listing's order (stable sort). The C
// locale has no collation of its own (its collator compares code units and
// ignores both options), so there the neutral English rules stand in.
void sortByName(QList<Entry>& entries)
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator{locale};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // Each name's sort key is made once; comparing two keys is far cheaper
    // than comparing the two names again at every step of the sort.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(entries.size()));
    for (const Entry& entry : std::as_const(entries))
        keys.push_back(collator.sortKey(entry.name));
    std::vector<qsizetype> order(size_t(entries.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    QList<Entry> sorted;
    sorted.reserve(entries.size());
    for (const qsizetype i : order)
        sorted.append(std::move(entries[i]));
    entries = std::move(sorted);
}

} // namespace

const QSet<QString>& FileNode::ignored()
{
    static const QSet<QString> names{
        QStringLiteral(".git"),        QStringLiteral("node_modules"), QStringLiteral(".build"),
        QStringLiteral("DerivedData"), QStringLiteral(".venv"),        QStringLiteral("venv"),
        QStringLiteral("__pycache__"), QStringLiteral(".next"),        QStringLiteral(".nuxt"),
        QStringLiteral("Pods"),        QStringLiteral(".gradle"),      QStringLiteral(".idea"),
        QStringLiteral(".DS_Store"),   QStringLiteral(".swiftpm"),
    };
    return names;
}

QList<FileNode> FileNode::load(const QString& folder, int depth, int& budget)
{
    if (depth > maxDepth || budget < 1)
        return {};

    // Hidden entries are listed; "." and ".." are not entries. Whether an
    // entry is a folder is asked relative to the open folder, without
    // walking its whole path again.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    if (!dir)
        return {};
    QList<Entry> entries;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    while (const dirent* item = ::readdir(dir.get())) {
        const char* raw = item->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        struct stat st
        {
        };
        const bool folderEntry =
            ::fstatat(::dirfd(dir.get()), raw, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        const QString name = QFile::decodeName(raw);
        entries.append({name, prefix + name, folderEntry});
    }
    sortByName(entries);

    QList<FileNode> folders;
    QList<FileNode> files;
    for (const Entry& entry : std::as_const(entries)) {
        if (ignored().contains(entry.name))
            continue;
        if (budget <= 0)
            break;
        --budget;
        FileNode node;
        node.id = entry.path;
        node.name = entry.name;
        node.isDir = entry.isDir;
        if (node.isDir) {
            node.children = load(entry.path, depth + 1, budget);
            folders.append(std::move(node));
        } else {
            files.append(std::move(node));
        }
    }
    folders.append(files);
    return folders;
}

QString FileNode::icon() const
{
    if (isDir)
        return QStringLiteral("folder");
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    static const QSet<QString> code{
        QStringLiteral("js"),   QStringLiteral("ts"), QStringLiteral("jsx"), QStringLiteral("tsx"),
        QStringLiteral("py"),   QStringLiteral("rb"), QStringLiteral("go"),  QStringLiteral("rs"),
        QStringLiteral("java"), QStringLiteral("kt"), QStringLiteral("c"),   QStringLiteral("cpp"),
        QStringLiteral("h"),    QStringLiteral("m"),  QStringLiteral("php"), QStringLiteral("sh"),
    };
    static const QSet<QString> data{QStringLiteral("json"), QStringLiteral("yml"), QStringLiteral("yaml"),
                                    QStringLiteral("toml"), QStringLiteral("xml"), QStringLiteral("plist")};
    static const QSet<QString> text{QStringLiteral("md"), QStringLiteral("txt")};
    static const QSet<QString> web{QStringLiteral("html"), QStringLiteral("css"), QStringLiteral("scss")};
    static const QSet<QString> image{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                     QStringLiteral("gif"), QStringLiteral("svg"), QStringLiteral("webp"),
                                     QStringLiteral("ico")};
    if (ext == QLatin1String("swift"))
        return QStringLiteral("swift");
    if (code.contains(ext))
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    if (data.contains(ext))
        return QStringLiteral("curlybraces");
    if (text.contains(ext))
        return QStringLiteral("doc.text");
    if (web.contains(ext))
        return QStringLiteral("globe");
    if (image.contains(ext))
        return QStringLiteral("photo");
    return QStringLiteral("doc");
}

size_t qHash(const FileNode& node, size_t seed)
{
    seed = qHashMulti(seed, node.id, node.name, node.isDir, node.children.has_value());
    if (node.children)
        for (const FileNode& child : *node.children)
            seed = qHashMulti(seed, qHash(child, 0));
    return seed;
}
