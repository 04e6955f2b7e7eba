// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "Sandbox.h"

#include <ostream>

// Readable values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Real repositories in the test's sandbox, made and inspected with the
// installed git directly (not through the code under test).
namespace GitFixture {

// The git the fixtures use themselves.
QString realGit();

// A new empty folder in the sandbox.
QString folder(const QString& name);

// Runs the real git in `dir`; fails the current test when it does not end
// with status 0 unless `mayFail`.
ProcessRun git(const QString& dir, const QStringList& args, const QStringList& extraEnv = {}, bool mayFail = false);
QString gitOut(const QString& dir, const QStringList& args);

// A repository with `files` (name -> content) committed as its first
// version.
QString repoWith(const QString& name, const QList<std::pair<QString, QByteArray>>& files);

// An executable shell script at `path` with `body` after the #! line.
void script(const QString& path, const QByteArray& body);

// Points the runner at `program` (none: no git at all) while it lives.
struct ProgramOverride
{
    explicit ProgramOverride(const std::optional<QString>& program);
    ~ProgramOverride();
    ProgramOverride(const ProgramOverride&) = delete;
    ProgramOverride& operator=(const ProgramOverride&) = delete;
};

// One start of git as recorded by the logging wrapper.
struct Invocation
{
    QStringList args;
    QStringList env; // GIT_TERMINAL_PROMPT, LC_ALL, GIT_OPTIONAL_LOCKS, GIT_CONFIG_NOSYSTEM, GIT_INDEX_FILE
    QString stdinTarget;
    bool ownGroup = false;
};

// A wrapper that records every start, then runs the real git. Points the
// runner at it for the rest of the test process.
class Recorder
{
public:
    Recorder();
    ~Recorder();
    QList<Invocation> invocations() const;
    // The invocations whose caller arguments (after the fixed options)
    // begin with `command`.
    QList<Invocation> of(const QString& command) const;
    void clear() const;

private:
    QString m_log;
    std::optional<ProgramOverride> m_override;
};

} // namespace GitFixture
