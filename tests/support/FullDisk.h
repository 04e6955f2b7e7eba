// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "base/FileIO.h"

// A folder on a disk that a test can fill up. Where the process may mount
// (the tests run as root on the build machines) the folder becomes a 64 KB
// tmpfs and fill() takes its last free byte, so every writer meets a real
// ENOSPC; elsewhere the folder stays an ordinary one and fill() makes the
// writes of FileIO::saveAtomically in this process fail the same way.
// Include it only where the test links qv_base.
class FullDisk
{
public:
    explicit FullDisk(const QString& folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted =
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700")
            == 0;
    }
    ~FullDisk()
    {
        makeRoom();
        if (m_mounted)
            (void)::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // A real small file system, so child processes meet it too.
    bool real() const { return m_mounted; }
    QString folder() const { return m_folder; }

    void fill()
    {
        if (!m_mounted) {
            FileIO::setFreeSpaceForTesting(0);
            return;
        }
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        // The last partial block.
        while (filler.write(block.constData(), 1) == 1) {
        }
    }

    void makeRoom()
    {
        FileIO::setFreeSpaceForTesting(-1);
        QFile::remove(fillerPath());
    }

private:
    QString fillerPath() const { return m_folder + QLatin1String("/.relleno"); }

    QString m_folder;
    bool m_mounted = false;
};
