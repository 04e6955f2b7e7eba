// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreviewFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "Sandbox.h"

PreviewFolder::PreviewFolder() : m_dir(Sandbox::current().root() + QStringLiteral("/preview-XXXXXX")) {}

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

bool runningAsRoot()
{
    return ::geteuid() == 0;
}
