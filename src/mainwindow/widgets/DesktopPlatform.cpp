// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/widgets/DesktopPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QWidget>

#include "base/L10n.h"
#include "store/Store.h"
#include "ui/widgets/FileManager.h"
#include "ui/widgets/Prompter.h"
#include "window/WindowModel.h"

using namespace Qt::StringLiterals;

namespace {

QString& activationToken()
{
    static QString token;
    return token;
}

} // namespace

void DesktopPlatform::copyText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

bool DesktopPlatform::openUrl(const QUrl& address)
{
    return QDesktopServices::openUrl(address);
}

void DesktopPlatform::rememberActivationToken(const QString& token)
{
    if (!token.isEmpty())
        activationToken() = token;
}

void DesktopPlatform::raise(QWidget* window)
{
    if (!window)
        return;
    // Wayland raises a window only with the token the launcher handed over;
    // X11 takes the startup id. Both are read when the window activates.
    const QString token = std::exchange(activationToken(), QString());
    if (!token.isEmpty()) {
        if (QGuiApplication::platformName() == u"wayland"_s)
            qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
        else
            qputenv("DESKTOP_STARTUP_ID", token.toUtf8());
    }
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

bool DesktopPlatform::windowShowsSheet()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows) {
        if (!w->isVisible() || w->windowModality() != Qt::WindowModal)
            continue;
        const QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        if (owner && owner->isVisible())
            return true;
    }
    return false;
}

void DesktopPlatform::install(Store& store, WindowOf windowOf)
{
    StorePlatform& p = store.platform();
    Store* st = &store;
    // The window a question or panel belongs to: the active model's, else
    // whatever window is active.
    auto windowFor = [windowOf](const WindowModel* model) -> QWidget* {
        if (windowOf)
            if (QWidget* w = windowOf(model))
                return w;
        return QApplication::activeWindow();
    };
    p.copyText = &DesktopPlatform::copyText;
    p.openUrl = &DesktopPlatform::openUrl;
    p.revealFile = &FileManager::reveal;
    p.raiseWindow = [windowOf](WindowModel* model) {
        if (windowOf)
            raise(windowOf(model));
    };
    p.windowShowsSheet = &DesktopPlatform::windowShowsSheet;
    p.ask = [st, windowFor](const QString& message, const QString& informative, const QStringList& buttons,
                            std::function<void(int)> done) {
        Prompter::ask(windowFor(st->active()), message, informative, buttons, std::move(done));
    };
    p.chooseSaveFile = [st, windowFor](const QString& suggestedName, const QString& extension,
                                       std::function<void(const std::optional<QString>&)> done) {
        // Only names ending in the extension: one typed without it gets it.
        const QString kind = extension == u"md"_s ? u"Markdown"_s : extension.toUpper();
        const QString filter = kind + u" (*."_s + extension + u')';
        // The panel starts in the user's documents (else the home folder),
        // not wherever the program was started from.
        QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (start.isEmpty() || !QFileInfo(start).isDir())
            start = QDir::homePath();
        Prompter::saveFile(windowFor(st->active()), tr_("Guardar"), start + u'/' + suggestedName, {filter}, extension,
                           [extension, done = std::move(done)](const std::optional<QString>& path) {
                               if (path && !path->endsWith(u'.' + extension, Qt::CaseInsensitive)) {
                                   done(*path + u'.' + extension);
                                   return;
                               }
                               done(path);
                           });
    };
    p.chooseExportFile = [st, windowFor](std::function<void(const std::optional<QString>&)> done) {
        // Either letter case: an "export.ZIP" is a ChatGPT export too.
        Prompter::openFile(windowFor(st->active()), Store::importPanelMessage(), Store::importPanelButton(),
                           {tr_("Exportación de ChatGPT (*.zip *.json)")}, std::move(done));
    };
}
