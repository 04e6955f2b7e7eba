// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "Sandbox.h"
#include "catalogue/Paths.h"
#include "catalogue/widgets/FolderGrantDialog.h"
#include "settings/Settings.h"

namespace {

// Answers the next modal folder dialog once it is shown.
void whenShown(const std::function<void(FolderGrantDialog&)>& answer)
{
    // The timer has no parent, so the callback below has to delete it. It polls every 10 ms from
    // whichever event loop is running, which includes the one a modal dialog starts. Callers must
    // therefore set the answer before they open the dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // `answer` is captured by copy because whenShown returns long before the first tick.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto* dialog = qobject_cast<FolderGrantDialog*>(QApplication::activeModalWidget())) {
            // Stopped before answering, since an answer that runs events could let a second tick
            // answer twice. deleteLater is used because this lambda belongs to the timer's own
            // connection.
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        }
    });
    timer->start();
}

// Finds a button by its exact visible text. A miss records a test failure and gives null, so
// callers must close the dialog some other way.
QPushButton* button(FolderGrantDialog& dialog, const QString& text)
{
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    for (QPushButton* b : buttons) {
        if (b->text() == text)
            return b;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Opens `path` in the chooser and presses the confirm button, as a user would.
void choose(FolderGrantDialog& dialog, const QString& path)
{
    dialog.chooser()->setDirectory(path);
    // Without the button the dialog is rejected, so the test fails instead of waiting forever in
    // the modal loop.
    if (QPushButton* confirm = button(dialog, QStringLiteral("Dar acceso")))
        confirm->click();
    else
        dialog.reject();
}

// mkpath also creates missing parents and accepts a folder that already exists.
QString makeFolder(const QString& path)
{
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

} // namespace

// The granted roots and the state behind Paths are static and outlive a test, so they are cleared
// on entry. The roots are cleared on exit too, and no grant reaches the next test.
class FolderGrantDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Paths::resetForTesting();
        Access::clearRoots();
    }
    void TearDown() override { Access::clearRoots(); }
};

TEST_F(FolderGrantDialogTest, ExplainsAndOpensAtTheUsualFolder)
{
    // The folder must really exist: canonicalPath gives an empty string for a missing one, and the
    // comparison below would then prove nothing.
    const QString usual = makeFolder(Paths::home() + QLatin1String("/.codex"));
    FolderGrantDialog dialog(Folder::codex);
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front()->text(),
              QStringLiteral("Selecciona la carpeta .codex de tu usuario para que Quorvantel AI Pro "
                             "pueda leer y respaldar tus sesiones."));
    EXPECT_EQ(dialog.chooser()->labelText(QFileDialog::Accept), QStringLiteral("Dar acceso"));
    EXPECT_EQ(dialog.chooser()->fileMode(), QFileDialog::Directory);
    // The wanted folder's name starts with a dot, so the chooser would not list it without this
    // filter.
    EXPECT_TRUE(dialog.chooser()->filter() & QDir::Hidden);
    EXPECT_EQ(QDir(dialog.chooser()->directory()).canonicalPath(), QDir(usual).canonicalPath());

    dialog.show();
    // Lets the show and layout events run before the picture is taken.
    QApplication::processEvents();
    const QString png = Sandbox::current().root() + QLatin1String("/folder-grant.png");
    EXPECT_TRUE(dialog.grab().save(png));
    // An extra copy for whoever sets the variable; unset or empty skips it, and its result is not
    // checked.
    if (const QByteArray keep = qgetenv("QV_RENDER_DIR"); !keep.isEmpty())
        dialog.grab().save(QString::fromLocal8Bit(keep) + QLatin1String("/folder-grant.png"));
}

TEST_F(FolderGrantDialogTest, RequestGrantsOnlyAFolderWithSessions)
{
    const QString root = Sandbox::current().root();
    // "/projects" has 9 characters, so chopping them leaves ".../mine/.claude", the folder a user
    // would pick.
    const QString good = makeFolder(root + QLatin1String("/mine/.claude/projects")).chopped(9);
    const QString other = makeFolder(root + QLatin1String("/other/.claude/projects")).chopped(9);
    const QString wrong = makeFolder(root + QLatin1String("/wrong"));

    whenShown([&](FolderGrantDialog& d) { choose(d, good); });
    EXPECT_TRUE(FolderGrantDialog::request(Folder::claude));
    EXPECT_EQ(Paths::claudeDir(), good);
    EXPECT_EQ(Settings::shared().stored(SettingKey::claudeFolderBookmark).toString(), good);

    // A folder without "projects", and a cancelled dialog, keep that grant.
    whenShown([&](FolderGrantDialog& d) { choose(d, wrong); });
    EXPECT_FALSE(FolderGrantDialog::request(Folder::claude));
    whenShown([&](FolderGrantDialog& d) {
        if (QPushButton* cancel = button(d, QStringLiteral("Cancelar")))
            cancel->click();
        else
            d.reject();
    });
    EXPECT_FALSE(FolderGrantDialog::request(Folder::claude));
    // Neither refusal may touch the earlier grant.
    EXPECT_EQ(Paths::claudeDir(), good);

    // A second grant replaces the first.
    whenShown([&](FolderGrantDialog& d) { choose(d, other); });
    EXPECT_TRUE(FolderGrantDialog::request(Folder::claude));
    EXPECT_EQ(Paths::claudeDir(), other);
    EXPECT_EQ(Settings::shared().stored(SettingKey::claudeFolderBookmark).toString(), other);
}
