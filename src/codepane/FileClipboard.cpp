// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/FileClipboard.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

namespace {

// Builds the clipboard contents for a file or a text, and checks later whether a clipboard holds
// them. Building and checking a file share one function for the GNOME value, so both sides compare
// the same bytes.
const QString gnomeFormat = QStringLiteral("x-special/gnome-copied-files");
const QString kdeCutFormat = QStringLiteral("application/x-kde-cutselection");

QByteArray gnomeValue(const QUrl& url, bool cut)
{
    return (cut ? QByteArrayLiteral("cut\n") : QByteArrayLiteral("copy\n")) + url.toEncoded();
}

} // namespace

QMimeData* FileClipboard::forFile(const QString& path, bool cut)
{
    auto* data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setData(gnomeFormat, gnomeValue(url, cut));
    data->setData(kdeCutFormat, cut ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
    data->setText(path);
    return data;
}

QMimeData* FileClipboard::forText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

bool FileClipboard::holdsFile(const QMimeData* data, const QString& path, bool cut)
{
    if (!data)
        return false;
    const QUrl url = QUrl::fromLocalFile(path);
    // The URL list is the same for a cut and a copy; the verb in the GNOME value tells them apart.
    return data->urls() == QList<QUrl>{url} && data->data(gnomeFormat) == gnomeValue(url, cut);
}

bool FileClipboard::holdsText(const QMimeData* data, const QString& text)
{
    return data && data->hasText() && data->text() == text;
}
