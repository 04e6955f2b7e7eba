// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#ifndef QV_HEADLESS
#include <QApplication>
#include <QIcon>
#endif
#include <QTextStream>
#include <QTranslator>

#include "app/CliModes.h"
#include "app/CommandLine.h"
#include "app/LinkArgument.h"
#include "app/SchemeHandler.h"
#include "base/L10n.h"
#include "base/Pools.h"
#include "catalogue/Paths.h"
#include "selftest/SelfTest.h"
#include "selftest/SmartModes.h"
#ifndef QV_HEADLESS
#include "codepane/widgets/CodeWorkspaceView.h"
#include "preview/widgets/FilePreviewScreen.h"
#include "preview/widgets/FilePreviewView.h"
#include "preview/widgets/FilePreviewWindow.h"
#include "selftest/widgets/RenderHooks.h"
#include "selftest/widgets/RenderUI.h"
#include "selftest/widgets/ViewChecks.h"
#endif

#if !defined(QV_HEADLESS) && __has_include("app/widgets/QuorvantelApp.h")
#define QV_WINDOWED 1
#include "app/widgets/QuitSignals.h"
#include "app/widgets/QuorvantelApp.h"
#include "app/widgets/SingleInstance.h"
#include "store/ScanCache.h"
#endif

namespace {

#ifndef QV_HEADLESS
bool hasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
           || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// Rendering and self-test modes draw widgets; without a display they get an
// offscreen application of their own.
void useOffscreenWithoutDisplay()
{
    if (!hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
#endif

#ifndef QV_HEADLESS
// The render modes stage views of areas that come after the self-test's
// harness; the program hands them in.
void installRenderScreens()
{
    RenderHooks::setCodeWorkspace([](Store&, const RenderHooks::CodeWorkspaceStart& start) -> QWidget* {
        CodeWorkspaceView::Hooks hooks;
        hooks.preview = [](const QString& path, QWidget* parent) -> QWidget* {
            return new FilePreviewView(path, parent);
        };
        return new CodeWorkspaceView(start.root, start.versions, start.startFile, hooks);
    });
    RenderHooks::setScreen(QStringLiteral("vista"), [](Store&) -> QWidget* {
        return new FilePreviewScreen(qEnvironmentVariable("QUORVANTEL_RENDER_FILE"));
    });
}
#endif

#ifdef QV_HEADLESS
int withoutWindows(QTextStream& err, const QString& word)
{
    err << tr_("El modo %1 dibuja las pantallas del programa, que esta compilación no incluye.").arg(word) << '\n';
    err.flush();
    return 1;
}
#endif

#ifdef QV_WINDOWED
QString noDisplayMessage()
{
    return tr_("Quorvantel AI Pro necesita un escritorio gráfico y no encontró ninguna pantalla (ni DISPLAY ni "
               "WAYLAND_DISPLAY). Los modos de línea de órdenes (boveda, --backup, --list, --import-chatgpt) "
               "funcionan sin ella.");
}

// Qt ends the process with a core dump when the display it was given
// cannot be reached; the user gets the message and status 1 instead.
void onQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg) {
        fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    const QString platform = message.toLower();
    if (platform.contains(QLatin1String("platform plugin")) || platform.contains(QLatin1String("display"))) {
        fprintf(stderr, "%s\n", noDisplayMessage().toLocal8Bit().constData());
        fflush(stderr);
        _exit(1);
    }
    fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    fflush(stderr);
}
#endif

int windowed(int argc, char** argv, const QStringList& args, QTextStream& err)
{
#ifdef QV_WINDOWED
    if (!hasDisplay()) {
        err << noDisplayMessage() << '\n';
        err.flush();
        return 1;
    }
    // Every address of the program's scheme, and every folder a file manager
    // hands over (a path or a file:// address, turned into the same address),
    // goes to the store; other words start the application all the same.
    QStringList addresses;
    for (qsizetype i = 1; i < args.size(); ++i)
        if (const auto link = LinkArgument::toLink(args.at(i)))
            addresses << link->toString(QUrl::FullyEncoded);
    const QString token = SingleInstance::environmentToken();

    // One windowed instance per support folder: a later start hands over
    // what it was given and leaves, without ever opening a display.
    Paths::ensure();
    SingleInstance instance(Paths::support());
    if (!instance.takeLock()) {
        if (!instance.error().isEmpty()) {
            err << instance.error() << '\n';
            err.flush();
            return 1;
        }
        QCoreApplication core(argc, argv);
        if (instance.handOver(addresses, token) == SingleInstance::Role::HandedOver)
            return 0;
        err << instance.error() << '\n';
        err.flush();
        return 1;
    }
    // The start makes hundreds of thousands of strings on several threads
    // at once: each thread's heap grows in large steps, not a page at a
    // time (every step holds the process's memory map for all of them).
    mallopt(M_TOP_PAD, 32 << 20);
    // The scan cache is read while the application object and the window
    // are made; the store takes the list from it.
    const ScanCache::ReadAhead cacheAhead(Paths::cacheFile());

    qInstallMessageHandler(&onQtMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.ostermallevinder.quorvantelai"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorvantel AI Pro"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/com.ostermallevinder.quorvantelai.svg")));
    // Qt's own texts (standard buttons, file panels) in Spanish.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);

    QuitSignals quitSignals;
    if (!instance.listen())
        err << instance.error() << '\n';
    QuorvantelApp application;
    // The file managers' entries reach this program through its scheme;
    // claimed only while no handler is set, away from the GUI thread (it
    // runs xdg-mime).
    Pools::start(Pools::children(), [] { SchemeHandler::claimIfUnset(); });
    QObject::connect(&instance, &SingleInstance::received, &application, &QuorvantelApp::handle);
    application.handle(addresses, token);
    return app.exec();
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    Q_UNUSED(args);
    err << tr_("Esta compilación no incluye la aplicación con ventanas.") << '\n';
    err.flush();
    return 1;
#endif
}

} // namespace

int Main::main(int argc, char** argv)
{
    QStringList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Dates and numbers in the interface's language, never in the process
    // locale's (LANG unset gives English month names).
    L10n::applyLocale();
    const CommandLine::Choice choice = CommandLine::choose(args);

    switch (choice.kind) {
    case CommandLine::Mode::ClaudeLimits:
        // No application object and no display: it must start fast.
        return CliModes::claudeLimits(args.at(choice.index + 1));
    case CommandLine::Mode::Vault:
    case CommandLine::Mode::Backup:
    case CommandLine::Mode::ImportChatGPT:
    case CommandLine::Mode::List:
    case CommandLine::Mode::L10n: {
        // Command-line modes: no GUI object, no display.
        QCoreApplication app(argc, argv);
        switch (choice.kind) {
        case CommandLine::Mode::Vault:
            return CliModes::vault(args.mid(2), out, err);
        case CommandLine::Mode::Backup:
            return CliModes::backup(out);
        case CommandLine::Mode::ImportChatGPT:
            return CliModes::importChatGPT(args.at(choice.index + 1), out, err);
        case CommandLine::Mode::List:
            return CliModes::list(out);
        default:
            return CliModes::l10n(out);
        }
    }
    case CommandLine::Mode::SelfTest: {
        // Fixed before anything reads a support path.
        CliModes::prepareSelfTestSupport();
#ifdef QV_HEADLESS
        // A build without widgets runs the checks of its cores alone.
        QCoreApplication app(argc, argv);
#else
        useOffscreenWithoutDisplay();
        QApplication app(argc, argv);
#endif
        // The lines are the result; the exit status never depends on them.
#ifdef QV_HEADLESS
        SelfTest::run();
#else
        SelfTest::run(ViewChecks::views());
#endif
        return 0;
    }
    case CommandLine::Mode::RenderUI:
    case CommandLine::Mode::RenderIDE:
    case CommandLine::Mode::Render: {
#ifdef QV_HEADLESS
        // The render modes draw the program's views, which this build lacks.
        QCoreApplication app(argc, argv);
        return withoutWindows(err, args.at(choice.index));
#else
        useOffscreenWithoutDisplay();
        QApplication app(argc, argv);
        installRenderScreens();
        const qsizetype i = choice.index;
        if (choice.kind == CommandLine::Mode::RenderUI)
            return RenderUI::run(args.at(i + 1), args.at(i + 2), args.at(i + 3) == QLatin1String("claro"), out, err);
        if (choice.kind == CommandLine::Mode::RenderIDE)
            RenderIDE::run(args.at(i + 1), args.at(i + 2), args.contains(QStringLiteral("versiones")), args, out, err);
        else
            RenderPreview::run(args.at(i + 1), out, err);
        // The capture's own line says how it went; the status stays 0 (an
        // unknown screen name of --render-ui alone gives 2).
        return 0;
#endif
    }
    case CommandLine::Mode::SmartBench:
    case CommandLine::Mode::SmartTest: {
        // No window: the tools' events reach the runner through the event
        // loop of a core application.
        QCoreApplication app(argc, argv);
        if (choice.kind == CommandLine::Mode::SmartBench)
            SmartBench::run(args.at(choice.index + 1), out);
        else
            SmartE2E::run(args.at(choice.index + 1), out);
        return 0;
    }
    case CommandLine::Mode::Windowed:
        break;
    }
    return windowed(argc, argv, args, err);
}
