// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/SmartProcess.h"

#include <cstring>

#include <QByteArray>

#include "base/ChildSetup.h"
#include "base/L10n.h"
#include "base/Pools.h"
#include "catalogue/ToolCheck.h"
#include "smart/SmartEventLines.h"

namespace {

// The end of the error output kept: far more than the turn ever shows, so a
// tool that writes endlessly to its error stream cannot fill the memory.
constexpr qsizetype errorKept = 1 << 20;

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

std::shared_ptr<SmartProcess> SmartProcess::start(Launch launch, Callbacks callbacks, Timing timing)
{
    std::shared_ptr<SmartProcess> self(new SmartProcess(timing));
    // The task holds the run until it ends; the pool is drained at quit.
    Pools::start(Pools::children(), [self, launch = std::move(launch), callbacks = std::move(callbacks)] {
        self->run(launch, callbacks);
        self->m_done.store(true);
    });
    return self;
}

SmartProcess::~SmartProcess() = default;

void SmartProcess::terminate()
{
    m_child.terminate(m_timing.killAfterMs);
}

void SmartProcess::run(const Launch& launch, const Callbacks& callbacks)
{
    // The lookup may ask a login shell, which takes its time: here, never on
    // the caller's thread.
    const std::optional<QString> program = ToolCheck::findBinary(launch.tool);
    if (!program) {
        callbacks.missing();
        return;
    }

    ChildProcess::Command command;
    command.program = *program;
    for (const QString& a : launch.arguments)
        command.arguments << a.toUtf8();
    command.environment = launch.environment;
    command.workingDirectory = launch.workingDirectory;

    ChildProcess::Timing timing;
    timing.lingerMs = m_timing.lingerMs;

    SmartEventLines lines;
    QByteArray errText;
    ChildProcess::Readers readers;
    readers.output = [&lines, &callbacks](QByteArrayView piece) {
        const QList<QJsonObject> events = lines.feed(piece);
        if (!events.isEmpty())
            callbacks.events(events);
    };
    readers.error = [&errText](QByteArrayView piece) {
        errText.append(piece);
        if (errText.size() > 2 * errorKept)
            errText.remove(0, errText.size() - errorKept);
    };

    const ChildProcess::Outcome outcome = m_child.run(command, timing, readers, callbacks.started);
    if (!outcome.started) {
        callbacks.failed(outcome.startStep == int(ChildSetup::Step::WorkingDirectory)
                             ? tr_("No se pudo abrir la carpeta del proyecto %1: %2")
                                   .arg(launch.workingDirectory, systemError(outcome.startError))
                             : tr_("No se pudo iniciar %1: %2").arg(*program, systemError(outcome.startError)));
        return;
    }
    if (errText.size() > errorKept)
        errText.remove(0, errText.size() - errorKept);
    callbacks.finished(outcome.status(), QString::fromUtf8(errText));
}
