// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>

#include "codepane/FileClipboard.h"

using namespace Qt::StringLiterals;

// What the file managers read: the address list, GNOME's "copy"/"cut"
// list and KDE's cut flag, with the path as text for text fields.
TEST(FileClipboard, AFileCarriesTheFormatsOfEveryFileManager)
{
    // The space and the ñ make the plain path differ from its encoded form (%20, %C3%B1), so a
    // format that uses the wrong one is noticed.
    const QString path = u"/proyecto/carpeta con espacio/ñ.txt"_s;
    for (const bool cut : {false, true}) {
        // The caller owns the returned data.
        std::unique_ptr<QMimeData> data(FileClipboard::forFile(path, cut));
        EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
        // Lines of a URI list end in CRLF, hence the trim.
        EXPECT_EQ(data->data(u"text/uri-list"_s).trimmed(), QUrl::fromLocalFile(path).toEncoded());
        EXPECT_EQ(data->data(u"x-special/gnome-copied-files"_s),
                  QByteArray(cut ? "cut\n" : "copy\n") + "file:///proyecto/carpeta%20con%20espacio/%C3%B1.txt");
        EXPECT_EQ(data->data(u"application/x-kde-cutselection"_s), QByteArray(cut ? "1" : "0"));
        EXPECT_EQ(data->text(), path);
        EXPECT_TRUE(FileClipboard::holdsFile(data.get(), path, cut));
        // Path and cut flag must both match: a copied file is not held as a cut one.
        EXPECT_FALSE(FileClipboard::holdsFile(data.get(), path, !cut));
        EXPECT_FALSE(FileClipboard::holdsFile(data.get(), u"/otro"_s, cut));
    }
}

TEST(FileClipboard, TextIsHeldOnlyWhenTheSameTextIsThere)
{
    std::unique_ptr<QMimeData> data(FileClipboard::forText(u"@src/a.py"_s));
    // With no address list in it, a file manager finds no file to paste.
    EXPECT_EQ(data->formats(), QStringList{u"text/plain"_s});
    EXPECT_TRUE(FileClipboard::holdsText(data.get(), u"@src/a.py"_s));
    EXPECT_FALSE(FileClipboard::holdsText(data.get(), u"@src/b.py"_s));
    // Missing clipboard data holds nothing.
    EXPECT_FALSE(FileClipboard::holdsText(nullptr, u"@src/a.py"_s));
}
