// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder of files written by a test, removed with the object.
class PreviewFolder
{
public:
    // In the test's sandbox; `open` makes a folder under /tmp that every
    // account may enter, for files an unprivileged child must reach.
    explicit PreviewFolder(bool open = false);
    QString path(const QString& name) const;
    // Writes `data` to `name` in the folder and returns its path.
    QString write(const QString& name, const QByteArray& data) const;
    // Makes a named pipe (no writer) and returns its path.
    QString fifo(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

QString fixture(const char* name);

// Runs `check` where file permissions apply: in place for a normal account,
// and for the superuser (whom permissions do not stop) in a child process
// under the "nobody" account. No value when no such child could be made.
std::optional<bool> withPermissionsApplied(const std::function<bool()>& check);
