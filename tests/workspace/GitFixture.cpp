// SPDX-License-Identifier: GPL-3.0-or-later
#include "GitFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "workspace/Git.h"

QString GitFixture::realGit()
{
    return QStringLiteral("/usr/bin/git");
}

QString GitFixture::folder(const QString& name)
{
    // Each folder in a parent of its own, so that files a test places beside
    // a repository ("../x") never meet another test's.
    static int counter = 0;
    const QString path = Sandbox::current().root() + QStringLiteral("/work-%1/").arg(++counter) + name;
    QDir().mkpath(path);
    return path;
}

ProcessRun GitFixture::git(const QString& dir, const QStringList& args, const QStringList& extraEnv, bool mayFail)
{
    ProcessRun r = runProcess(realGit(), args, extraEnv, 60000, dir);
    if (!mayFail) {
        EXPECT_EQ(r.exitCode, 0) << "git " << args.join(u' ').toStdString() << ": " << r.out.toStdString()
                                 << r.err.toStdString();
    }
    return r;
}

QString GitFixture::gitOut(const QString& dir, const QStringList& args)
{
    return QString::fromUtf8(git(dir, args).out).trimmed();
}

QString GitFixture::repoWith(const QString& name, const QList<std::pair<QString, QByteArray>>& files)
{
    const QString dir = folder(name);
    git(dir, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    for (const auto& [file, content] : files)
        EXPECT_TRUE(writeFile(dir + u'/' + file, content));
    git(dir, {QStringLiteral("add"), QStringLiteral("-A")});
    git(dir, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
              QStringLiteral("primera")});
    return dir;
}

void GitFixture::script(const QString& path, const QByteArray& body)
{
    ASSERT_TRUE(writeFile(path, "#!/bin/sh\n" + body + '\n'));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

namespace {
constexpr char sep = '\x1f';
}

GitFixture::Recorder::Recorder() : m_log(Sandbox::current().root() + QLatin1String("/git-runs.log"))
{
    const QString wrapper = Sandbox::current().root() + QLatin1String("/bin/git-recorder");
    // One record of three lines per start: the arguments, the variables the
    // runner sets, and where standard input comes from plus whether the
    // process leads its own group.
    script(wrapper, QByteArray("log='") + QFile::encodeName(m_log)
                        + "'\n"
                          "{ printf 'RUN'; for a in \"$@\"; do printf '\\037%s' \"$a\"; done; printf '\\n'\n"
                          "  printf 'ENV\\037%s\\037%s\\037%s\\037%s\\037%s\\n' \"$GIT_TERMINAL_PROMPT\" \"$LC_ALL\" "
                          "\"$GIT_OPTIONAL_LOCKS\" \"$GIT_CONFIG_NOSYSTEM\" \"$GIT_INDEX_FILE\"\n"
                          "  printf 'IO\\037%s\\037%s\\037%s\\n' \"$(readlink /proc/$$/fd/0)\" "
                          "\"$(cut -d' ' -f5 /proc/$$/stat)\" \"$$\"; } >> \"$log\"\n"
                          "exec "
                        + QFile::encodeName(realGit()) + " \"$@\"");
    clear();
    m_override.emplace(wrapper);
}

GitFixture::Recorder::~Recorder() = default;

GitFixture::ProgramOverride::ProgramOverride(const std::optional<QString>& program)
{
    Git::setExecutableForTesting(program);
}

GitFixture::ProgramOverride::~ProgramOverride()
{
    Git::setExecutableForTesting(std::nullopt);
}

QList<GitFixture::Invocation> GitFixture::Recorder::invocations() const
{
    QList<Invocation> all;
    const QList<QByteArray> lines = readFile(m_log).split('\n');
    for (const QByteArray& line : lines) {
        const QStringList parts = QString::fromUtf8(line).split(QLatin1Char(sep));
        if (parts.first() == QLatin1String("RUN")) {
            all.append(Invocation{parts.mid(1), {}, {}, false});
        } else if (parts.first() == QLatin1String("ENV") && !all.isEmpty()) {
            all.last().env = parts.mid(1);
        } else if (parts.first() == QLatin1String("IO") && !all.isEmpty() && parts.size() == 4) {
            all.last().stdinTarget = parts.at(1);
            all.last().ownGroup = parts.at(2) == parts.at(3);
        }
    }
    return all;
}

QList<GitFixture::Invocation> GitFixture::Recorder::of(const QString& command) const
{
    QList<Invocation> found;
    for (const Invocation& inv : invocations()) {
        qsizetype i = 0;
        while (i < inv.args.size()) {
            const QString& a = inv.args.at(i);
            if (a == QLatin1String("-c"))
                i += 2;
            else if (a == QLatin1String("--no-optional-locks") || a == QLatin1String("--no-pager"))
                i += 1;
            else
                break;
        }
        if (inv.args.value(i) == command)
            found.append(inv);
    }
    return found;
}

void GitFixture::Recorder::clear() const
{
    QFile::remove(m_log);
}
