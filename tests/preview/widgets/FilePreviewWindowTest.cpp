// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "Sandbox.h"
#include "ViewFixture.h"
#include "preview/widgets/FilePreviewScreen.h"
#include "preview/widgets/FilePreviewView.h"
#include "preview/widgets/FilePreviewWindow.h"
#include "preview/widgets/ImagePreview.h"
#include "preview/widgets/MediaPreview.h"
#include "preview/widgets/PDFPreview.h"
#include "preview/widgets/PlainText.h"
#include "preview/widgets/PreviewMessageView.h"
#include "preview/widgets/TablePreview.h"
#include "preview/widgets/TextPreview.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalView.h"
#include "ui/widgets/Prompter.h"

using namespace Qt::StringLiterals;

namespace {

// Records what the preview asks of the desktop instead of asking it.
struct DesktopRecorder
{
    QStringList revealed;
    QStringList opened;
    FilePreviewScreen::Desktop saved = FilePreviewScreen::desktop();

    DesktopRecorder()
    {
        FilePreviewScreen::desktop() = {[this](const QString& p) { revealed << p; },
                                        [this](const QString& p) { opened << p; }};
    }
    ~DesktopRecorder() { FilePreviewScreen::desktop() = saved; }
};

// The preview window lives as long as the program; each test starts and
// ends without one.
struct FreshWindow
{
    FreshWindow() { delete FilePreviewWindow::window(); }
    ~FreshWindow() { delete FilePreviewWindow::window(); }
};

template <typename View>
View* previewOf(FilePreviewWindow* window)
{
    if (!window || !window->screen())
        return nullptr;
    return qobject_cast<View*>(window->screen()->preview()->preview());
}

} // namespace

TEST(FilePreviewView, PicksThePreviewByKind)
{
    Files files;
    QDir().mkpath(files.path(u"carpeta"_s));
    QDir().mkpath(files.path(u"Informe.rtfd"_s));
    struct Case
    {
        QString path;
        const char* view;
        QString title; // of a message
    };
    const QString cannot = u"Este tipo de archivo no se puede mostrar"_s;
    const QList<Case> cases{
        {files.image(u"foto.png"_s, sampleImage(40, 30)), "ImagePreview", {}},
        {files.write(u"doc.PDF"_s, pdfWithLinks({}, 1)), "PDFPreview", {}},
        {files.write(u"notas.md"_s, "# Hola\n"), "TextPreview", {}},
        {files.write(u"datos.csv"_s, "a,b\n1,2\n"), "TablePreview", {}},
        {files.write(u"tono.wav"_s, wavTone(200)), "MediaPreview", {}},
        {files.write(u"hoja.docx"_s, "PK"), "PreviewMessageView", cannot},
        {files.path(u"Informe.rtfd"_s), "PreviewMessageView", cannot},
        {files.write(u"script.sh"_s, "#!/bin/sh\necho hola\n"), "TextPreview", {}},
        {files.write(u"pagina.html"_s, "<script>alert(1)</script>"), "TextPreview", {}},
        {files.path(u"carpeta"_s), "PreviewMessageView", u"Es una carpeta"_s},
        {files.write(u"datos.bin"_s, QByteArray("\x00\x01\x02", 3)), "PreviewMessageView", cannot},
        {files.path(u"borrado.txt"_s), "PreviewMessageView", cannot},
        // A pipe without a writer and the endless zero device return at
        // once: they are never opened.
        {files.fifo(u"tubo.txt"_s), "PreviewMessageView", cannot},
        {u"/dev/zero"_s, "PreviewMessageView", cannot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        FilePreviewView view(c.path);
        ASSERT_NE(view.preview(), nullptr);
        EXPECT_STREQ(view.preview()->metaObject()->className(), c.view);
        if (auto* message = qobject_cast<PreviewMessageView*>(view.preview())) {
            EXPECT_EQ(message->titleLabel()->text(), c.title);
            EXPECT_EQ(message->nameLabel()->text(), QFileInfo(c.path).fileName());
        }
        if (auto* text = qobject_cast<TextPreview*>(view.preview())) {
            EXPECT_EQ(text->modeSwitch() != nullptr, c.path.endsWith(u".md"_s));
        }
    }
}

TEST(FilePreviewScreen, HeaderOffersTheDefaultApplicationOnlyForSafeKinds)
{
    Files files;
    DesktopRecorder desktop;
    const QStringList offered{u"a.pdf"_s, u"a.png"_s, u"a.md"_s,  u"a.csv"_s,  u"a.docx"_s,
                              u"a.mp3"_s, u"a.txt"_s, u"a.log"_s, u"a.json"_s, u"A.JPG"_s};
    const QStringList refused{u"a.sh"_s,  u"a.command"_s, u"a.app"_s,      u"a.html"_s,
                              u"a.svg"_s, u"a.desktop"_s, u"a.AppImage"_s, u"sin-extension"_s};
    for (const QString& name : offered + refused) {
        SCOPED_TRACE(name.toStdString());
        const QString path = files.write(name, "x");
        FilePreviewScreen screen(path);
        EXPECT_EQ(screen.copyButton()->text(), u"Copiar ruta"_s);
        EXPECT_EQ(screen.revealButton()->text(), u"Mostrar en el gestor de archivos"_s);
        const bool offers = offered.contains(name);
        ASSERT_EQ(screen.openButton() != nullptr, offers);
        if (offers) {
            EXPECT_EQ(screen.openButton()->text(), u"Abrir con la app predeterminada"_s);
            screen.openButton()->click();
            EXPECT_EQ(desktop.opened.last(), path);
        }
        screen.revealButton()->click();
        EXPECT_EQ(desktop.revealed.last(), path);
    }
}

TEST(FilePreviewScreen, ShowsTheHomeAsTildeAndCopiesTheFullPath)
{
    const QString folder = Sandbox::current().home() + u"/Documentos/<b>Informes</b>/trimestrales/segundo semestre"_s;
    QDir().mkpath(folder);
    const QString path = folder + u"/año 2027.txt"_s;
    writeFile(path, "hola\n");
    FilePreviewScreen screen(path);
    screen.resize(1600, 500);
    screen.show();
    EXPECT_EQ(FilePreviewScreen::shortPath(path),
              u"~/Documentos/<b>Informes</b>/trimestrales/segundo semestre/año 2027.txt"_s);
    EXPECT_EQ(screen.pathLabel()->text(), FilePreviewScreen::shortPath(path));
    EXPECT_EQ(screen.pathLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(screen.pathLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Narrow, the path is cut in the middle.
    screen.resize(720, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.pathLabel()->text().contains(QChar(0x2026)); }, 10000))
        << qPrintable(screen.pathLabel()->text()) << " " << screen.pathLabel()->width() << " " << screen.width();
    EXPECT_LT(screen.pathLabel()->text().size(), FilePreviewScreen::shortPath(path).size());
    EXPECT_EQ(screen.pathLabel()->accessibleName(), FilePreviewScreen::shortPath(path));

    QApplication::clipboard()->clear();
    screen.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), path);
    EXPECT_EQ(FilePreviewScreen::shortPath(u"/etc/hosts"_s), u"/etc/hosts"_s);
    EXPECT_EQ(FilePreviewScreen::shortPath(Sandbox::current().home() + u"x/y"_s), Sandbox::current().home() + u"x/y"_s);
}

TEST(FilePreviewScreen, DirectionMarksInThePathAreShownWrittenOut)
{
    // "factura<RLO>fdp.exe.txt" would read "facturatxt.exe.pdf".
    Files files;
    DesktopRecorder desktop;
    const QString path = files.write(QString::fromUtf16(u"factura\u202Efdp.exe.txt"), "hola\n");
    FilePreviewScreen screen(path);
    screen.resize(1600, 500);
    screen.show();
    EXPECT_TRUE(screen.pathLabel()->text().endsWith(u"/factura\\u202Efdp.exe.txt"_s))
        << qPrintable(screen.pathLabel()->text());
    EXPECT_FALSE(screen.pathLabel()->text().contains(QChar(0x202E)));
    // What is copied and opened is the file's own path.
    screen.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), path);
    ASSERT_TRUE(screen.openButton());
    screen.openButton()->click();
    EXPECT_EQ(desktop.opened.last(), path);

    // The preview window's title too.
    FreshWindow fresh;
    FilePreviewWindow::show(path);
    ASSERT_NE(FilePreviewWindow::window(), nullptr);
    EXPECT_EQ(FilePreviewWindow::window()->windowTitle(), u"factura\\u202Efdp.exe.txt"_s);
}

TEST(FilePreviewScreen, OnlyARegularFileIsOfferedToTheDefaultApplication)
{
    // A named pipe and a link to /dev/zero under a harmless name.
    Files files;
    const QString fifo = files.write(u"tubo.txt"_s, "");
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = QFileInfo(fifo).absolutePath() + u"/cero.txt"_s;
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    for (const QString& path : {fifo, zero}) {
        FilePreviewScreen screen(path);
        EXPECT_EQ(screen.openButton(), nullptr) << path.toStdString();
    }
}

TEST(FilePreviewWindow, AFolderIsRevealedAndOpensNoWindow)
{
    FreshWindow fresh;
    Files files;
    DesktopRecorder desktop;
    QDir().mkpath(files.path(u"proyecto"_s));
    FilePreviewWindow::show(files.path(u"proyecto"_s));
    EXPECT_EQ(desktop.revealed, QStringList{files.path(u"proyecto"_s)});
    EXPECT_EQ(FilePreviewWindow::window(), nullptr);

    // Once the window exists, a folder neither changes nor raises it.
    FilePreviewWindow::show(files.write(u"uno.txt"_s, "1"));
    FilePreviewWindow* window = FilePreviewWindow::window();
    ASSERT_NE(window, nullptr);
    window->close();
    FilePreviewWindow::show(QUrl::fromLocalFile(files.path(u"proyecto"_s)));
    EXPECT_EQ(desktop.revealed.size(), 2);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"uno.txt"_s);
}

TEST(FilePreviewWindow, OneWindowReusedWhereTheUserLeftIt)
{
    FreshWindow fresh;
    Files files;
    const QString first = files.write(u"primero.txt"_s, "uno\n");
    const QString second = files.write(u"segundo.md"_s, "# dos\n");
    FilePreviewWindow::show(first);
    FilePreviewWindow* window = FilePreviewWindow::window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(820, 720));
    EXPECT_EQ(window->windowTitle(), u"primero.txt"_s);
    EXPECT_EQ(window->windowFilePath(), first);
    QPointer<FilePreviewScreen> firstScreen = window->screen();

    window->setGeometry(40, 50, 700, 600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() == QRect(40, 50, 700, 600); }, 10000));
    FilePreviewWindow::show(QUrl::fromLocalFile(second));
    EXPECT_EQ(FilePreviewWindow::window(), window);
    EXPECT_EQ(window->windowTitle(), u"segundo.md"_s);
    EXPECT_EQ(window->windowFilePath(), second);
    EXPECT_EQ(window->geometry(), QRect(40, 50, 700, 600));
    // A new screen for each file.
    EXPECT_TRUE(firstScreen.isNull());
    ASSERT_NE(window->screen(), nullptr);
    EXPECT_EQ(window->screen()->path(), second);
    auto* text = previewOf<TextPreview>(window);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->isLoaded(); }, 20000));
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<FilePreviewWindow*>(w) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST(FilePreviewWindow, ClosingDropsThePreviewAndStopsPlayback)
{
    FreshWindow fresh;
    Files files;
    const QString sound = files.write(u"tono.wav"_s, wavTone(20000));
    FilePreviewWindow::show(sound);
    FilePreviewWindow* window = FilePreviewWindow::window();
    QPointer<MediaPreview> media = previewOf<MediaPreview>(window);
    ASSERT_FALSE(media.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return media->player()->duration() > 0 || media->message(); }, 20000));
    if (!media->message()) {
        media->togglePlayback();
        EXPECT_EQ(media->player()->playbackState(), QMediaPlayer::PlayingState);
    }
    window->close();
    // The player went with its view.
    EXPECT_TRUE(media.isNull());
    EXPECT_EQ(window->screen(), nullptr);
    EXPECT_FALSE(window->isVisible());

    // Shown again, the same window comes back with the new file.
    FilePreviewWindow::show(files.write(u"otra.txt"_s, "x"));
    EXPECT_EQ(FilePreviewWindow::window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"otra.txt"_s);
}

TEST(FilePreviewWindow, PickAsksForAFileAndShowsIt)
{
    FreshWindow fresh;
    Files files;
    const QString chosen = files.write(u"elegido.json"_s, "{}\n");
    auto answers = std::make_shared<Prompter::Answers>();
    QStringList asked;
    std::optional<QString> answer;
    answers->path = [&](const QString& kind, const QString& message) {
        asked << kind + u": "_s + message;
        return answer;
    };
    Prompter::install(answers);
    FilePreviewWindow::pick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1; }, 10000));
    QTest::qWait(50);
    EXPECT_EQ(asked.at(0), u"open: Elige un archivo para verlo"_s);
    EXPECT_EQ(FilePreviewWindow::window(), nullptr); // cancelled

    answer = chosen;
    FilePreviewWindow::pick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FilePreviewWindow::window() != nullptr; }, 10000));
    EXPECT_EQ(FilePreviewWindow::window()->windowTitle(), u"elegido.json"_s);
    Prompter::install(nullptr);
}

// The terminal's file opener is the preview window: a clicked script is
// shown as text and never runs; a clicked folder is revealed.
TEST(FilePreviewWindow, PathsClickedInATerminalShowAndNeverRun)
{
    FreshWindow fresh;
    DesktopRecorder desktop;
    const QString folder = Sandbox::current().root() + u"/trabajo"_s;
    QDir().mkpath(folder + u"/sub"_s);
    const QString marker = Sandbox::current().root() + u"/ejecutado"_s;
    const QString script = folder + u"/lanzar.sh"_s;
    writeFile(script, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    TerminalView::setFileOpener([](const QUrl& url) { FilePreviewWindow::show(url); });
    QStringList handed;
    TerminalView::setLinkOpener([&](const QString& link) { handed << link; });

    qputenv("SHELL", "/bin/sh");
    TerminalSession session(u"tab"_s);
    TerminalView* view = TerminalView::of(&session);
    session.start(folder, std::nullopt);
    session.sendText(u"printf 'ver lanzar.sh\\n'\r"_s);
    int row = -1, col = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int r = 0; r < session.screen().rows(); ++r) {
                const QString line = session.screen().rowText(r);
                const qsizetype at = line.indexOf(u"ver lanzar.sh"_s);
                if (at >= 0 && !line.contains(u"printf"_s)) {
                    row = r;
                    col = int(at) + 6;
                    return true;
                }
            }
            return false;
        },
        20000))
        << qPrintable(session.screen().rowText(0) + u"\n"_s + session.screen().rowText(1));
    view->openLink(view->linkAt(row, col));
    ASSERT_TRUE(QTest::qWaitFor([] { return FilePreviewWindow::window() != nullptr; }, 20000));
    FilePreviewWindow* window = FilePreviewWindow::window();
    EXPECT_EQ(window->windowTitle(), u"lanzar.sh"_s);
    auto* text = previewOf<TextPreview>(window);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->isLoaded(); }, 20000));
    ASSERT_NE(text->plain(), nullptr);
    EXPECT_TRUE(text->plain()->text().contains(u"touch"_s));
    EXPECT_EQ(window->screen()->openButton(), nullptr);

    view->openLink(u"sub"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.revealed.size() == 1; }, 20000));
    EXPECT_EQ(desktop.revealed.at(0), folder + u"/sub"_s);
    EXPECT_EQ(window->windowTitle(), u"lanzar.sh"_s);
    view->openLink(u"https://ejemplo.es"_s);
    EXPECT_EQ(handed, QStringList{u"https://ejemplo.es"_s});
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(desktop.opened.isEmpty());

    session.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.running(); }, 20000));
    TerminalView::setFileOpener([](const QUrl&) {});
    TerminalView::setLinkOpener([](const QString&) {});
}

TEST(FilePreviewWindow, Renders)
{
    FreshWindow fresh;
    Files files;
    const QString csv = files.write(u"ventas.csv"_s, "Mes,Importe,Nota\nenero,120,<img src=x>\nfebrero,95,bien\n");
    const QString home = Sandbox::current().home() + u"/Documentos"_s;
    QDir().mkpath(home);
    const QString md = home + u"/LEEME.md"_s;
    writeFile(md, "# Proyecto\n\nUn párrafo con [enlace](https://ejemplo.es).\n\n- uno\n- dos\n");
    for (const bool dark : {false, true}) {
        for (const auto& [path, name] : {std::pair{md, u"preview-window-markdown"_s}, {csv, u"preview-window-csv"_s}}) {
            FilePreviewScreen screen(path);
            screen.resize(820, 520);
            screen.show();
            if (auto* text = qobject_cast<TextPreview*>(screen.preview()->preview())) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return text->isLoaded(); }, 20000));
            }
            if (auto* table = qobject_cast<TablePreview*>(screen.preview()->preview())) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return table->isLoaded(); }, 20000));
            }
            renderPng(screen, name, dark);
        }
    }
}

// From the keyboard alone: the shown text has the focus and Ctrl+F opens
// its find bar; Ctrl+W closes the window.
TEST(FilePreviewWindow, TheKeyboardReachesTheText)
{
    FreshWindow fresh;
    Files files;
    FilePreviewWindow::show(files.write(u"notas.txt"_s, "una aguja en el pajar\n"));
    FilePreviewWindow* window = FilePreviewWindow::window();
    ASSERT_NE(window, nullptr);
    auto* text = previewOf<TextPreview>(window);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->isLoaded(); }, 20000));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->screen()->setFocus();
    ASSERT_NE(text->plain(), nullptr);
    EXPECT_TRUE(text->plain()->view()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(text->plain()->findBar()->isVisible());
    QTest::keyClicks(QApplication::focusWidget(), u"aguja"_s);
    EXPECT_EQ(text->plain()->view()->textCursor().selectedText(), u"aguja"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->screen(), nullptr);
}
