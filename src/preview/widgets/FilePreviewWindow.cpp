// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/FilePreviewWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QScreen>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "base/Text.h"
#include "preview/PreviewMessage.h"
#include "preview/PreviewType.h"
#include "preview/widgets/FilePreviewScreen.h"
#include "ui/widgets/CloseKeys.h"
#include "ui/widgets/Prompter.h"

namespace {

// Keeps a single preview window and swaps its content for each path shown. show() hands folders to
// the desktop's reveal function, makes the window when there is none, and has present() drop the
// old screen before building the next. Closing only empties the window, which stays hidden for
// reuse. This pointer and m_screen are both QPointers, so they turn null by themselves when their
// object is deleted.
QPointer<FilePreviewWindow>& instance()
{
    static QPointer<FilePreviewWindow> window;
    return window;
}

} // namespace

FilePreviewWindow::FilePreviewWindow() : QWidget(nullptr, Qt::Window)
{
    setAccessibleName(tr_("Vista previa"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    CloseKeys::install(this);
    resize(initialWidth, initialHeight);
    // The available area leaves out panels and docks. In one of 1920 × 1040 at the origin, the 820
    // × 720 window lands at (550, 160).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

FilePreviewWindow* FilePreviewWindow::window()
{
    return instance().data();
}

FilePreviewScreen* FilePreviewWindow::screen() const
{
    return m_screen.data();
}

void FilePreviewWindow::show(const QUrl& url)
{
    if (url.isLocalFile())
        show(url.toLocalFile());
}

void FilePreviewWindow::show(const QString& path)
{
    if (path.isEmpty())
        return;
    // Tested before the window is made, so revealing a folder leaves an open preview as it was.
    if (PreviewType::of(path) == PreviewType::folder) {
        FilePreviewScreen::desktop().reveal(path);
        return;
    }
    if (!instance()) {
        instance() = new FilePreviewWindow;
        // The window outlives every other one, but not the application.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, instance().data(), &QObject::deleteLater);
    }
    FilePreviewWindow* window = instance().data();
    window->present(path);
    // Qualified because the static show() overloads hide QWidget::show() in this class.
    window->QWidget::show();
    window->raise();
    window->activateWindow();
}

void FilePreviewWindow::pick()
{
    Prompter::openFile(nullptr, tr_("Elige un archivo para verlo"), tr_("Ver"), {},
                       [](const std::optional<QString>& path) {
                           if (path && !path->isEmpty())
                               show(*path);
                       });
}

// Each file gets a new screen: nothing of the previous preview survives.
void FilePreviewWindow::present(const QString& path)
{
    // The old screen leaves the layout before the new one enters, so the two are never stacked in
    // it.
    empty();
    setWindowFilePath(path);
    // The title bar, drawn by the desktop, shows the name's hidden marks written out too.
    setWindowTitle(Text::displayLine(PreviewMessage{path, {}, {}}.description()));
    m_screen = new FilePreviewScreen(path, this);
    m_layout->addWidget(m_screen);
    setFocusProxy(m_screen);
    m_screen->setFocus(Qt::OtherFocusReason);
}

void FilePreviewWindow::empty()
{
    if (m_screen) {
        setFocusProxy(nullptr);
        // Deleted at once, not with deleteLater(), so m_screen is already null when this returns.
        delete m_screen.data();
    }
}

void FilePreviewWindow::closeEvent(QCloseEvent* event)
{
    // The window stays for the next file; what it showed goes now.
    empty();
    event->accept();
}
