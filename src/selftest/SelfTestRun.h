// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

// The state one self-test run carries from check to check, and the small
// local operations every check shares. A check computes its outcome and
// calls check() once; check() writes one line and keeps no count.
//
// Every file operation here ignores its own failure: a fixture that could
// not be written simply makes the check that needs it fail.
struct SelfTestRun
{
    // Receives every line of the run, line feed included.
    using Sink = std::function<void(const QString& text)>;

    Sink sink;

    // Working folders, made by the checks that first need them (empty until
    // then) and removed by the run.
    QString ownMarker; // never created: nothing may ever exist there
    QString evil;
    QString evil2;
    QString own;
    QString import;
    QString usage;
    QString versions;

    // "✅" or "❌", the name, the detail, joined by single spaces: a line with
    // an empty detail ends with the space after the name.
    void check(const QString& name, bool passed, const QString& detail = {}) const;
    // An informational line printed as it stands.
    void report(const QString& line) const;

    // The temporary folder's path joined with `prefix` and a fresh
    // upper-case UUID. Makes nothing.
    static QString tempPath(const QString& prefix);
    // Creates the folder with its parents; a failure is ignored.
    static void makeFolder(const QString& path);
    // Runs /bin/sh -c `command` in this process's environment and folder,
    // standard output and error through one pipe, and gives back everything
    // it wrote (invalid UTF-8 replaced); empty when the shell cannot start.
    static QString sh(const QString& command);
    // Whether anything, a dangling symbolic link included, is at `path`.
    static bool exists(const QString& path);
    // Writes `text` as UTF-8, whole and atomically, creating the parent
    // folders; with `exec` the file gets mode 0755.
    static void write(const QString& text, const QString& path, bool exec = false);
    // Writes `data` as it stands, whole and atomically, creating the parent
    // folders.
    static void writeBytes(const QByteArray& data, const QString& path);
    // The whole file as it stands; empty when it cannot be read.
    static QByteArray readBytes(const QString& path);
    // The permission bits of a file or folder (symbolic links followed), or
    // 0 when they cannot be read.
    static int permissions(const QString& path);
    // Adds `text` at the end of an existing file; a missing file stays missing.
    static void append(const QString& text, const QString& path);
    // Removes a folder with everything in it.
    static void removeFolder(const QString& path);
};
