// SPDX-License-Identifier: GPL-3.0-or-later
// Every symbol name the program's code asks for has a drawing of its own,
// whatever icon theme the desktop has.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include "ui/widgets/Symbols.h"

using namespace Qt::StringLiterals;

namespace {

// The names in literal calls of Symbols::icon anywhere under src/.
QSet<QString> namesInSources()
{
    QSet<QString> names;
    const QRegularExpression call(
        uR"re(Symbols::icon\(\s*(?:u"([^"]+)"_s|QStringLiteral\("([^"]+)"\)|u"([^"]+)"))re"_s);
    QDirIterator it(QStringLiteral(QV_SOURCE_DIR "/src"), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const QRegularExpressionMatch one = m.next();
            for (int g = 1; g <= 3; ++g)
                if (!one.captured(g).isEmpty())
                    names.insert(one.captured(g));
        }
    }
    return names;
}

TEST(Symbols, EveryNameUsedHasABundledDrawing)
{
    const QSet<QString> names = namesInSources();
    ASSERT_TRUE(names.contains(u"sparkles.rectangle.stack"_s));
    for (const QString& name : names) {
        const QString path = Symbols::bundledPath(name);
        EXPECT_TRUE(QFile::exists(path)) << qPrintable(name);
        // It draws something, also without any icon theme.
        const QImage image = QIcon(path).pixmap(32, 32).toImage();
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(painted) << qPrintable(name);
        EXPECT_FALSE(Symbols::icon(name).isNull()) << qPrintable(name);
    }
}

TEST(Symbols, StandardNamesComeFromTheThemeWithTheDrawingBehind)
{
    EXPECT_EQ(Symbols::themeName(u"doc.on.doc"_s), u"edit-copy"_s);
    EXPECT_EQ(Symbols::themeName(u"folder"_s), u"folder"_s);
    EXPECT_TRUE(Symbols::themeName(u"sparkles.rectangle.stack"_s).isEmpty());
    // No theme here (offscreen): the bundled drawing stands in.
    QIcon::setThemeName(QString());
    EXPECT_FALSE(Symbols::icon(u"doc.on.doc"_s).pixmap(16, 16).isNull());
}

} // namespace
