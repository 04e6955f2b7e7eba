// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder of files written by a test, removed with the object.
class PreviewFolder
{
public:
    PreviewFolder();
    QString path(const QString& name) const;
    // Writes `data` to `name` in the folder and returns its path.
    QString write(const QString& name, const QByteArray& data) const;
    // Makes a named pipe (no writer) and returns its path.
    QString fifo(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

QString fixture(const char* name);
bool runningAsRoot();
