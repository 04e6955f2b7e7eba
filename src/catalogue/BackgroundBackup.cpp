// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/BackgroundBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/AppInfo.h"
#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Spawn.h"
#include "catalogue/Paths.h"
#include "settings/Settings.h"

namespace {

BackgroundBackup::TestHooks& hooks()
{
    static BackgroundBackup::TestHooks h;
    return h;
}

bool homeOverridden()
{
    return qEnvironmentVariableIsSet("QUORVANTEL_HOME");
}

// The user's configuration root, where systemd looks for user units and
// desktops for autostart entries; under the overridden home while
// QUORVANTEL_HOME is set, so a test or a second profile never touches the
// real one.
QString configRoot()
{
    if (!homeOverridden()) {
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
            return QDir::cleanPath(xdg);
    }
    return Paths::home() + QLatin1String("/.config");
}

QString executable()
{
    if (hooks().executable)
        return *hooks().executable;
    return AppInfo::executablePath();
}

QString timerUnit()
{
    return QLatin1String(BackgroundBackup::label) + QLatin1String(".timer");
}

void systemctl(const QStringList& arguments)
{
    if (hooks().systemctl) {
        hooks().systemctl(arguments);
        return;
    }
    // systemctl --user reaches the real user's manager whatever HOME says.
    if (homeOverridden())
        return;
    const QString program = Spawn::findExecutable(QStringLiteral("systemctl"), qEnvironmentVariable("PATH"));
    if (program.isEmpty())
        return;
    Spawn::Options options;
    options.program = program;
    options.arguments = QStringList{QStringLiteral("--user")} + arguments;
    options.timeoutMs = 10000;
    options.output = Spawn::Output::Discard;
    (void)Spawn::run(options);
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// One word of a unit file's command line, in double quotes with C escapes;
// "%" starts a specifier and "$" a variable in arguments, so both are doubled.
QString unitArgument(const QString& word)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : word) {
        if (c == u'\\' || c == u'"')
            out += u'\\' + QString(c);
        else if (c == u'%')
            out += QLatin1String("%%");
        else if (c == u'$')
            out += QLatin1String("$$");
        else if (isControl(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

// An Environment= assignment: one double-quoted word with C escapes; "%"
// starts a specifier there too, "$" is taken as it is.
QString unitAssignment(const QString& name, const QString& value)
{
    QString out = QStringLiteral("\"") + name + u'=';
    for (const QChar c : value) {
        if (c == u'\\' || c == u'"')
            out += u'\\' + QString(c);
        else if (c == u'%')
            out += QLatin1String("%%");
        else if (isControl(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

QString execStart(const QString& program)
{
    bool plain = true;
    for (const QChar c : program)
        if (c == u'"' || c == u'\\' || isControl(c))
            plain = false;
    if (!plain)
        return QLatin1String("/usr/bin/env ") + unitArgument(program) + QLatin1String(" --backup");
    // The command name itself takes specifiers but no variables.
    QString name = program;
    name.replace(u'%', QLatin1String("%%"));
    return u'"' + name + QLatin1String("\" --backup");
}

// The Exec value of a desktop entry: the program quoted when it holds a
// reserved character (with ", `, $ and \ escaped inside the quotes), then
// the string escapes of the file format, "%" doubled as a field code.
QString desktopExec(const QString& program)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : program)
        if (reserved.contains(c) || isControl(c))
            quote = true;
    QString word;
    for (const QChar c : program) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            word += u'\\';
        word += c;
    }
    if (quote)
        word = u'"' + word + u'"';
    QString value;
    for (const QChar c : word) {
        if (c == u'\\')
            value += QLatin1String("\\\\");
        else if (c == u'\n')
            value += QLatin1String("\\n");
        else if (c == u'\t')
            value += QLatin1String("\\t");
        else if (c == u'\r')
            value += QLatin1String("\\r");
        else if (c == u'%')
            value += QLatin1String("%%");
        else
            value += c;
    }
    return value;
}

QString readText(const QString& path)
{
    const auto bytes = FileIO::readAll(path, 1 << 20);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

bool writeText(const QString& path, const QString& text)
{
    FileIO::SaveOptions options;
    options.permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    return FileIO::saveAtomically(path, text.toUtf8(), options).ok();
}

} // namespace

QString BackgroundBackup::unitFolder()
{
    return hooks().unitFolder ? *hooks().unitFolder : configRoot() + QLatin1String("/systemd/user");
}

QString BackgroundBackup::autostartFolder()
{
    return hooks().autostartFolder ? *hooks().autostartFolder : configRoot() + QLatin1String("/autostart");
}

QString BackgroundBackup::serviceFile()
{
    return unitFolder() + u'/' + QLatin1String(label) + QLatin1String(".service");
}

QString BackgroundBackup::timerFile()
{
    return unitFolder() + u'/' + timerUnit();
}

QString BackgroundBackup::autostartFile()
{
    return autostartFolder() + u'/' + QLatin1String(label) + QLatin1String(".desktop");
}

QString BackgroundBackup::serviceText(const QString& executable, const QString& support)
{
    // The support folder follows the environment (XDG_DATA_HOME,
    // QUORVANTEL_SUPPORT), and systemd's user manager has an environment of
    // its own: the pass is told the application's folder, so it copies into
    // the archive the application lists, not into another one.
    // Nice and idle I/O: the pass is background work that must not slow the
    // user's session.
    return QLatin1String("[Unit]\n"
                         "Description=Quorvantel AI: respaldo de las conversaciones\n"
                         "\n"
                         "[Service]\n"
                         "Type=oneshot\n"
                         "Environment=")
           + unitAssignment(QStringLiteral("QUORVANTEL_SUPPORT"), support) + QLatin1String("\nExecStart=")
           + execStart(executable)
           + QLatin1String("\n"
                           "Nice=10\n"
                           "IOSchedulingClass=idle\n");
}

QString BackgroundBackup::timerText()
{
    // Fires once right after it is loaded, then 1800 s after each run.
    return QStringLiteral("[Unit]\n"
                          "Description=Quorvantel AI: respaldo cada 30 minutos\n"
                          "\n"
                          "[Timer]\n"
                          "OnActiveSec=1s\n"
                          "OnUnitActiveSec=1800s\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=timers.target\n");
}

QString BackgroundBackup::autostartText(const QString& executable)
{
    return QLatin1String("[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Quorvantel AI\n"
                         "Exec=")
           + desktopExec(executable)
           + QLatin1String("\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n");
}

bool BackgroundBackup::enabled()
{
    return Settings::shared().backgroundBackup();
}

void BackgroundBackup::installIfNeeded()
{
    if (!AppInfo::isInstalledBuild())
        return;
    const QString program = executable();
    if (program.isEmpty())
        return;
    // A login item that names where the program used to be (it was moved
    // or reinstalled elsewhere) is pointed at this program again.
    if (openAtLogin() && readText(autostartFile()) != autostartText(program))
        (void)writeText(autostartFile(), autostartText(program));
    if (!enabled())
        return;
    const QString service = serviceText(program, Paths::support());
    const QString timer = timerText();
    if (readText(serviceFile()) == service && readText(timerFile()) == timer)
        return;
    QDir().mkpath(unitFolder());
    const bool written = writeText(serviceFile(), service);
    if (!writeText(timerFile(), timer) && !written)
        return; // nothing new for systemd to read
    systemctl({QStringLiteral("daemon-reload")});
    systemctl({QStringLiteral("enable"), QStringLiteral("--now"), timerUnit()});
}

bool BackgroundBackup::setEnabled(bool on)
{
    const bool stored = Settings::shared().setBool(SettingKey::backgroundBackup, on);
    if (on) {
        installIfNeeded();
        return stored;
    }
    systemctl({QStringLiteral("disable"), QStringLiteral("--now"), timerUnit()});
    const bool hadTimer = QFile::remove(timerFile());
    const bool hadService = QFile::remove(serviceFile());
    if (hadTimer || hadService)
        systemctl({QStringLiteral("daemon-reload")});
    return stored;
}

bool BackgroundBackup::openAtLogin()
{
    const auto bytes = FileIO::readAll(autostartFile(), 1 << 20);
    if (!bytes)
        return false;
    const QList<QByteArray> lines = bytes->split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

void BackgroundBackup::setOpenAtLogin(bool on)
{
    if (!on) {
        QFile::remove(autostartFile());
        return;
    }
    const QString program = executable();
    if (program.isEmpty())
        return;
    (void)writeText(autostartFile(), autostartText(program));
}

bool BackgroundBackup::timerActive()
{
    if (hooks().timerActive)
        return hooks().timerActive();
    const bool files = QFileInfo::exists(timerFile()) && QFileInfo::exists(serviceFile());
    if (hooks().systemctl || homeOverridden())
        return files;
    const QString program = Spawn::findExecutable(QStringLiteral("systemctl"), qEnvironmentVariable("PATH"));
    if (!files || program.isEmpty())
        return false;
    Spawn::Options options;
    options.program = program;
    options.arguments = {QStringLiteral("--user"), QStringLiteral("is-active"), QStringLiteral("--quiet"), timerUnit()};
    options.timeoutMs = 10000;
    options.output = Spawn::Output::Discard;
    return Spawn::run(options).succeeded();
}

BackgroundBackup::State BackgroundBackup::applyOpenAtLogin(bool on)
{
    setOpenAtLogin(on);
    State state{openAtLogin(), {}};
    if (state.on == on)
        return state;
    if (on && executable().isEmpty())
        state.reason = tr_("No se sabe dónde está el programa, así que no puede iniciarse solo.");
    else if (on)
        state.reason = tr_("No se pudo escribir la entrada de inicio en %1.").arg(autostartFolder());
    else
        state.reason = tr_("No se pudo quitar la entrada de inicio de %1.").arg(autostartFolder());
    return state;
}

BackgroundBackup::State BackgroundBackup::applyEnabled(bool on)
{
    const bool stored = setEnabled(on);
    State state{timerActive(), {}};
    if (state.on == on) {
        if (!stored)
            state.reason = Settings::failureText(QString());
        return state;
    }
    if (on) {
        if (!AppInfo::isInstalledBuild())
            state.reason = tr_("Esta copia se ejecuta desde su carpeta de compilación: el respaldo automático solo "
                               "funciona con el programa instalado.");
        else if (!QFileInfo::exists(timerFile()) || !QFileInfo::exists(serviceFile()))
            state.reason = tr_("No se pudo escribir el temporizador en %1.").arg(unitFolder());
        else
            state.reason = tr_("systemd no activó el temporizador: no hay una sesión de usuario de systemd.");
        // Not stored, the next start tries the timer again; a failed write
        // is the store's warning notice.
        (void)Settings::shared().setBool(SettingKey::backgroundBackup, false);
    } else {
        state.reason = tr_("No se pudo quitar el temporizador de %1.").arg(unitFolder());
    }
    return state;
}

void BackgroundBackup::setTestHooks(TestHooks h)
{
    hooks() = std::move(h);
}
