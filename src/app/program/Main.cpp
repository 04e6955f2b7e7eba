// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include <cstdio>

#include <QCoreApplication>
#ifndef QV_HEADLESS
#include <QApplication>
#endif
#include <QTextStream>

#include "app/CliModes.h"
#include "app/CommandLine.h"
#include "base/L10n.h"
#include "selftest/SelfTest.h"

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

// The modes that work in this build; each mode adds its line when it lands.
int usage(QTextStream& err)
{
    err << tr_("Uso: QuorvantelAI [modo]") << '\n'
        << tr_("Modos disponibles:") << '\n'
        << "  boveda …                    " << tr_("cliente de la bóveda para agentes") << '\n'
        << "  --backup                    " << tr_("copia los archivos nuevos o cambiados al archivo") << '\n'
        << "  --import-chatgpt <archivo>  " << tr_("importa una exportación de ChatGPT") << '\n'
        << "  --list                      " << tr_("lista todas las sesiones encontradas") << '\n'
        << "  --selftest                  " << tr_("ejecuta las comprobaciones internas en una carpeta desechable")
        << '\n'
        << "  --l10n                      " << tr_("comprueba la tabla de textos") << '\n';
    err.flush();
    return 2;
}

int notYet(QTextStream& err, const QString& word)
{
    err << tr_("El modo %1 aún no está disponible en esta versión.").arg(word) << '\n';
    err.flush();
    return 1;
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
            return CliModes::importChatGPT(args.at(choice.index + 1), out);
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
        SelfTest::run();
        return 0;
    }
    case CommandLine::Mode::RenderUI:
    case CommandLine::Mode::RenderIDE:
    case CommandLine::Mode::SmartBench:
    case CommandLine::Mode::SmartTest:
    case CommandLine::Mode::Render: {
#ifdef QV_HEADLESS
        QCoreApplication app(argc, argv);
#else
        useOffscreenWithoutDisplay();
        QApplication app(argc, argv);
#endif
        return notYet(err, args.at(choice.index));
    }
    case CommandLine::Mode::Windowed:
        break;
    }
    // The windowed application is not built yet.
    return usage(err);
}
