// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>

// A folder nothing can be written to, not even by the superuser: where the
// process may mount (the tests run as root on the build machines) the folder
// is bound read-only over itself, its files staying as they are; elsewhere
// it loses its write bits.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray path = QFile::encodeName(folder);
        if (::geteuid() != 0) {
            m_locked = ::chmod(path.constData(), 0555) == 0;
            return;
        }
        // The folder bound over itself, then made read-only: the same files,
        // seen through a mount that takes no write.
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_mounted = true;
        if (::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            (void)::umount2(path.constData(), MNT_DETACH);
            m_mounted = false;
        }
    }
    ~ReadOnlyFolder()
    {
        const QByteArray path = QFile::encodeName(m_folder);
        if (m_mounted)
            (void)::umount2(path.constData(), MNT_DETACH);
        else if (m_locked)
            (void)::chmod(path.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether the folder could be made read-only (a superuser without the
    // right to mount writes through any permission bits).
    bool ready() const { return m_mounted || m_locked; }

private:
    QString m_folder;
    bool m_mounted = false;
    bool m_locked = false;
};
