// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/ChildProcess.h"

// One run of an AI tool in its JSON-stream mode, from finding its executable
// to its exit, on a thread of the child-process pool (Pools::children). The tool runs in a process
// group of its own, with standard input from the null device, its event
// stream and its error text on two separate pipes (both read as they come,
// so neither can fill up and stall it) and no time limit. The callbacks run
// on the reader thread, in this order: `missing` or `failed` alone, or
// `started`, `events` any number of times, then `finished`.
//
// Blocking work never happens on the caller's thread: start() only starts
// the thread. terminate() may be called from any thread at any time.
class SmartProcess final
{
public:
    struct Launch
    {
        QString tool;             // "claude" or "codex", looked up with ToolCheck::findBinary
        QStringList arguments;    // passed directly, without a shell
        QStringList environment;  // the whole environment, KEY=VALUE
        QString workingDirectory; // the project folder
    };

    struct Callbacks
    {
        std::function<void()> missing;                     // the tool is not installed
        std::function<void(const QString& reason)> failed; // it could not be started
        std::function<void()> started;
        std::function<void(const QList<QJsonObject>& events)> events; // complete lines, in order
        // The exit code, or 128 + n after signal n, and the end of the error
        // output as UTF-8 (invalid sequences replaced).
        std::function<void(int status, const QString& errText)> finished;
    };

    // How long a tool asked to terminate may take before its whole group is
    // killed; and how long, after the tool itself ended, its output is still
    // read while a program it left behind keeps the pipes open.
    struct Timing
    {
        int killAfterMs = 10000;
        int lingerMs = 2000;
    };

    static std::shared_ptr<SmartProcess> start(Launch launch, Callbacks callbacks, Timing timing);

    // Asks the tool and everything it started to terminate (SIGTERM to its
    // process group); if it has not started yet, it is asked as soon as it
    // has. A tool still running `killAfterMs` later is killed with its group.
    void terminate();

    // Whether the run has not ended yet (its thread still works).
    bool active() const { return !m_done.load(); }

    SmartProcess(const SmartProcess&) = delete;
    SmartProcess& operator=(const SmartProcess&) = delete;
    ~SmartProcess();

private:
    explicit SmartProcess(Timing timing) : m_timing(timing) {}
    void run(const Launch& launch, const Callbacks& callbacks);

    const Timing m_timing;
    ChildProcess m_child;
    std::atomic<bool> m_done{false};
};
