// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class FilePreviewScreen;
class QVBoxLayout;

// The one window for looking at a local file. Made at the first file shown
// (820 × 720, centred then and only then) and kept for the life of the
// program: every later file reuses it where the user left it, with new
// content, the file's name as title and the file as its file path. Closing
// it drops the preview, so a playing file stops. A folder is revealed in
// the file manager instead and never opens the window. Nothing shown here
// is ever run.
class FilePreviewWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int initialWidth = 820;
    static constexpr int initialHeight = 720;

    // Shows the file at `path`, or reveals a folder.
    static void show(const QString& path);
    // The same for a local file URL; any other URL is ignored.
    static void show(const QUrl& url);
    // Asks for a file ("Elige un archivo para verlo"; files only) and shows
    // the one chosen; a cancelled panel does nothing.
    static void pick();

    // The window, once a file was shown; null before.
    static FilePreviewWindow* window();

    // The screen shown; null while closed.
    FilePreviewScreen* screen() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FilePreviewWindow();
    void present(const QString& path);
    void empty();

    QVBoxLayout* m_layout = nullptr;
    QPointer<FilePreviewScreen> m_screen;
};
