// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/PreviewType.h"

#include <sys/stat.h>

#include <QFile>

#include "preview/FileText.h"
#include "preview/ImageFile.h"

namespace {

// How much of a file the classification reads when the extension decides
// nothing: enough to tell text from binary, never more.
constexpr qint64 kSniffBytes = 4096;

} // namespace

const QSet<QString>& PreviewType::systemExtensions()
{
    static const QSet<QString> set{
        QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("xls"),   QStringLiteral("xlsx"),
        QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("pages"), QStringLiteral("numbers"),
        QStringLiteral("key"),  QStringLiteral("rtf"),  QStringLiteral("rtfd"),  QStringLiteral("odt"),
        QStringLiteral("ods"),  QStringLiteral("odp"),  QStringLiteral("mp4"),   QStringLiteral("mov"),
        QStringLiteral("m4v"),  QStringLiteral("mp3"),  QStringLiteral("m4a"),   QStringLiteral("wav"),
        QStringLiteral("aiff"), QStringLiteral("aac"),
    };
    return set;
}

const QSet<QString>& PreviewType::markdownExtensions()
{
    static const QSet<QString> set{QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("mdown")};
    return set;
}

const QSet<QString>& PreviewType::tableExtensions()
{
    static const QSet<QString> set{QStringLiteral("csv"), QStringLiteral("tsv")};
    return set;
}

QString PreviewType::extension(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end; // "Informe.rtfd/" names the package
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'), end - 1);
    if (dot < 0 || dot < slash)
        return {};
    return path.mid(dot + 1, end - dot - 1).toLower();
}

PreviewType::Kind PreviewType::of(const QString& path)
{
    const QString ext = extension(path);
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return unsupported;
    // stat() follows symbolic links: a dangling one is "nothing there".
    // Only the attributes are read here; named pipes, sockets and devices
    // (such as /dev/zero) end below without ever being opened.
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) != 0)
        return unsupported;
    if (S_ISDIR(st.st_mode))
        return systemExtensions().contains(ext) ? systemViewer : folder;
    if (!S_ISREG(st.st_mode))
        return unsupported;

    if (ext == QLatin1String("pdf"))
        return pdf;
    if (ImageFile::extensions().contains(ext))
        return image;
    if (markdownExtensions().contains(ext))
        return markdown;
    if (tableExtensions().contains(ext))
        return table;
    if (systemExtensions().contains(ext))
        return systemViewer;
    // Everything else (HTML, SVG, program source, no extension) is decided
    // by its first bytes, and is shown as text at most, never rendered.
    return FileText::read(path, kSniffBytes) ? text : unsupported;
}

PreviewType::Kind PreviewType::of(const QUrl& url)
{
    return url.isLocalFile() ? of(url.toLocalFile()) : unsupported;
}

bool PreviewType::canOpenOutside(const QUrl& url)
{
    return url.isLocalFile() && canOpenOutside(url.toLocalFile());
}

bool PreviewType::canOpenOutside(const QString& path)
{
    const QString ext = extension(path);
    if (ext.isEmpty())
        return false;
    const bool allowed = ext == QLatin1String("pdf") || ImageFile::extensions().contains(ext)
                         || markdownExtensions().contains(ext) || tableExtensions().contains(ext)
                         || systemExtensions().contains(ext) || ext == QLatin1String("txt")
                         || ext == QLatin1String("log") || ext == QLatin1String("json");
    if (!allowed)
        return false;
    // Only a regular file (also at the end of a link): a named pipe, a
    // socket or a device under a harmless name would hang or feed the
    // program it is handed to.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString PreviewType::name(Kind kind)
{
    switch (kind) {
    case image:
        return QStringLiteral("image");
    case pdf:
        return QStringLiteral("pdf");
    case markdown:
        return QStringLiteral("markdown");
    case table:
        return QStringLiteral("table");
    case systemViewer:
        return QStringLiteral("systemViewer");
    case text:
        return QStringLiteral("text");
    case folder:
        return QStringLiteral("folder");
    case unsupported:
        return QStringLiteral("unsupported");
    }
    return {};
}
