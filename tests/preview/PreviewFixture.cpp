// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreviewFixture.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include "Sandbox.h"

PreviewFolder::PreviewFolder(bool open)
    : m_dir(open ? QStringLiteral("/tmp/qv-preview-XXXXXX")
                 : Sandbox::current().root() + QStringLiteral("/preview-XXXXXX"))
{
    if (open)
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
}

QString PreviewFolder::path(const QString& name) const
{
    return m_dir.path() + QLatin1Char('/') + name;
}

QString PreviewFolder::write(const QString& name, const QByteArray& data) const
{
    const QString p = path(name);
    writeFile(p, data);
    return p;
}

QString PreviewFolder::fifo(const QString& name) const
{
    const QString p = path(name);
    ::mkfifo(QFile::encodeName(p).constData(), 0600);
    return p;
}

QString fixture(const char* name)
{
    return QStringLiteral(QV_TEST_DATA "/preview/") + QString::fromUtf8(name);
}

std::optional<bool> withPermissionsApplied(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}
