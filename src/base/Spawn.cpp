// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Spawn.h"

#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "base/ChildProcess.h"
#include "base/L10n.h"

namespace {

QString pathOf(const std::optional<QStringList>& env)
{
    if (!env)
        return QString::fromLocal8Bit(qgetenv("PATH"));
    for (const QString& e : *env) {
        if (e.startsWith(QLatin1String("PATH=")))
            return e.mid(5);
    }
    return {};
}

} // namespace

QString Spawn::findExecutable(const QString& name, const QString& path)
{
    if (name.contains(u'/')) {
        // Made absolute here: the child changes to its working folder before
        // exec, where a relative path would name another file or none.
        const QFileInfo fi(name);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    const QStringList dirs = path.split(u':', Qt::SkipEmptyParts);
    for (const QString& dir : dirs) {
        // A relative entry would be looked up from the child's working
        // folder (often the user's project), not from ours: passed over.
        if (!dir.startsWith(u'/'))
            continue;
        const QString candidate = dir + u'/' + name;
        const QFileInfo fi(candidate);
        if (fi.isFile() && fi.isExecutable())
            return candidate;
    }
    return {};
}

int Spawn::Outcome::status() const
{
    ChildProcess::Outcome o;
    o.timedOut = timedOut;
    o.signalled = crashed;
    o.signal = signal;
    o.exitCode = exitCode;
    return o.status();
}

Spawn::Outcome Spawn::run(const Options& options)
{
    Outcome out;
    const QString program = findExecutable(options.program, pathOf(options.environment));
    if (program.isEmpty()) {
        out.error = tr_("No se encontró el programa %1").arg(options.program);
        return out;
    }

    ChildProcess::Command command;
    command.program = program;
    for (const QString& a : options.arguments)
        command.arguments << a.toLocal8Bit();
    command.environment = options.environment;
    command.workingDirectory = options.workingDirectory;
    command.input = options.input;
    using Stream = ChildProcess::Stream;
    command.output = options.output == Output::Discard ? Stream::Null : Stream::Pipe;
    command.error = options.output == Output::Separate ? Stream::Pipe
                    : options.output == Output::Merged ? Stream::IntoOutput
                                                       : Stream::Null;

    ChildProcess::Timing timing;
    timing.timeoutMs = options.timeoutMs;
    timing.graceMs = options.graceMs;
    timing.lingerMs = options.lingerMs;

    const qint64 limit = options.outputLimit;
    const auto keep = [limit](QByteArray& into) {
        return [&into, limit](QByteArrayView piece) {
            const qint64 room = limit < 0 ? piece.size() : qMax<qint64>(0, limit - into.size());
            into.append(piece.first(qsizetype(qMin<qint64>(piece.size(), room))));
        };
    };
    ChildProcess::Readers readers{keep(out.output), keep(out.errorOutput)};

    ChildProcess child;
    const ChildProcess::Outcome ran = child.run(command, timing, readers);
    if (!ran.started) {
        out.error =
            tr_("No se pudo iniciar %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(ran.startError)));
        return out;
    }
    out.started = true;
    out.timedOut = ran.timedOut;
    out.crashed = ran.signalled;
    out.signal = ran.signal;
    out.exitCode = ran.exitCode;
    return out;
}
