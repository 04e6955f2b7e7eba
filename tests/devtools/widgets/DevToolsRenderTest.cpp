// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the window content with each of the sixteen tools selected, in
// the light and the dark palette, to devtools-<id>-<appearance>.png in the
// build folder for a reviewer to look at; checks that each image was drawn
// in its palette's window colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QClipboard>
#include <QImage>
#include <QToolButton>

#include "Palettes.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/DevToolsView.h"
#include "devtools/widgets/JWTTool.h"
#include "ToolWait.h"

TEST(DevToolsRender, AllSixteenToolsLightAndDark)
{
    const QString folder = QStringLiteral(QV_BINARY_DIR "/devtools-render");
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        const QPalette palette = dark ? Palettes::dark() : Palettes::light();
        for (DevTool tool : DevToolCatalogue::allCases()) {
            DevToolsView view(tool);
            view.setPalette(palette);
            view.resize(1000, 680);
            view.show();
            // The JWT tool is shown with a token, decoded.
            if (auto* jwt = qobject_cast<JWTTool*>(view.toolView())) {
                QGuiApplication::clipboard()->setText(
                    QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
                                   "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkFuYSIsImV4cCI6MTcwMDAwMDAwMH0."
                                   "c2lnbmF0dXJh"));
                jwt->token()->pasteButton()->click();
            }
            // Let the recompute and the editors' colouring arrive.
            waitUntil([] { return false; }, 250);
            const QImage image = view.grab().toImage();
            const QString name =
                QStringLiteral("%1/devtools-%2-%3.png")
                    .arg(folder, DevToolCatalogue::id(tool), dark ? QStringLiteral("dark") : QStringLiteral("light"));
            ASSERT_TRUE(image.save(name)) << name.toStdString();
            // The detail's far corner is the window colour.
            EXPECT_EQ(image.pixelColor(image.width() - 4, image.height() - 4).rgb(),
                      palette.color(QPalette::Window).rgb())
                << name.toStdString();
        }
    }
}
