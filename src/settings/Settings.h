// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRect>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "base/Result.h"

// Every stored preference of the application. The names are the stored key
// names and never change.
enum class SettingKey {
    appearance,
    showMenuBarIcon,
    autoHideSidebarWithEditor,
    newSessionBase,
    externalTerminalPath,
    backgroundBackup,
    autoVersionFolders,
    feedbackSent,
    feedbackInstall,
    ideMinimap,
    ideSidebarWidth,
    vaultAutoLockMinutes,
    vaultConsentVersion,
    vaultConsentDate,
    vaultAgentAccess,
    // Written by the folder grant and the welcome screen, never read back.
    claudeFolderBookmark,
    codexFolderBookmark,
    onboarded,
    // The frame of each window by its number: {"1": [x, y, width, height]}.
    windowFrames,
};

Q_DECLARE_METATYPE(SettingKey)

// The typed settings store: one JSON file under $XDG_CONFIG_HOME, written
// whole and atomically on every change, re-read when another process (or
// another instance) changed it. The stored type of every value is kept, so
// the readers can apply rules such as "a non-Boolean value counts as true".
// Dates are stored as {"$date": "<ISO-8601>"}. A file that is no JSON
// object reads as empty and, before the first write replaces it, is kept
// beside it as "settings.json.ilegible-<yyyyMMdd-HHmmss>". Only a regular
// file is read (a named pipe in its place reads as empty, never blocks); a
// number beyond a double's range reads as the nearest double. Making a
// store removes what interrupted writes left beside its file.
//
// Safe to use from any thread; changed() is emitted on the writer's thread.
class Settings final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Settings)

public:
    explicit Settings(const QString& filePath, QObject* parent = nullptr);
    ~Settings() override;

    // The process-wide store at defaultFilePath(), made on first use.
    static Settings& shared();
    // $XDG_CONFIG_HOME (default ~/.config) + "/Quorvantel AI/settings.json".
    static QString defaultFilePath();

    static QString keyName(SettingKey key);
    static std::optional<SettingKey> keyFromName(const QString& name);
    static QList<SettingKey> allKeys();

    QString filePath() const { return m_path; }

    // Raw access: an invalid QVariant when the key was never written. The
    // variant holds bool, qint64, double, QString, QDateTime, QVariantList
    // (whose elements are such values) or QVariantMap.
    QVariant stored(SettingKey key) const;
    bool contains(SettingKey key) const;
    // Every writer returns whether the file was written; on a failure the
    // new value still counts for this run, a warning is logged and
    // writeFailed() says why.
    [[nodiscard]] bool setStored(SettingKey key, const QVariant& value);

    // Typed readers, each applying the value that counts when the key is
    // absent (and the key's coercions).
    QString appearance() const;                        // "system" | "light" | "dark"
    bool showMenuBarIcon() const;                      // true
    bool autoHideSidebarWithEditor() const;            // true
    QString newSessionBase() const;                    // "" = <home>/quorvantel
    QString externalTerminalPath() const;              // "" = the system terminal
    bool backgroundBackup() const;                     // true; non-Boolean counts as true
    QStringList autoVersionFolders() const;            // []
    QList<QDateTime> feedbackSent() const;             // []; not an array of dates = []
    QString feedbackInstall() const;                   // "" when never made
    bool ideMinimap() const;                           // true
    double ideSidebarWidth() const;                    // 230
    int vaultAutoLockMinutes() const;                  // 5; below 1 counts as 5
    int vaultConsentVersion() const;                   // 0
    std::optional<QDateTime> vaultConsentDate() const; // absent
    bool vaultAgentAccess() const;                     // false
    bool onboarded() const;                            // false
    // The remembered frame of window `number`; absent when never stored or
    // not four whole numbers with a positive size.
    std::optional<QRect> windowFrame(int number) const;
    [[nodiscard]] bool setWindowFrame(int number, const QRect& frame);

    // Typed writers.
    [[nodiscard]] bool setBool(SettingKey key, bool value);
    [[nodiscard]] bool setText(SettingKey key, const QString& value);
    [[nodiscard]] bool setTextList(SettingKey key, const QStringList& value);
    [[nodiscard]] bool setInteger(SettingKey key, qint64 value);
    [[nodiscard]] bool setNumber(SettingKey key, double value);
    [[nodiscard]] bool setDate(SettingKey key, const QDateTime& value);
    [[nodiscard]] bool setDates(SettingKey key, const QList<QDateTime>& value);

    // Reads the stored value of `key` (invalid when absent), hands it to
    // `change` and stores what it returns, all under the store's lock, so two
    // threads changing one array value never lose each other's change. An
    // unchanged result writes nothing and signals nothing; returns whether
    // a changed value was written. `change` must not call the store.
    [[nodiscard]] bool update(SettingKey key, const std::function<QVariant(const QVariant&)>& change);

    // Appends `path` to autoVersionFolders unless it is already there;
    // true when it was added and written.
    [[nodiscard]] bool addAutoVersionFolder(const QString& path);

    // The text the user is shown when the file could not be written, with
    // the reason when there is one.
    static QString failureText(const QString& reason);

Q_SIGNALS:
    void changed(SettingKey key);
    // The file could not be written for a change of `key`; `message` is the
    // failureText() to show. Emitted on the writer's thread, after changed().
    void writeFailed(SettingKey key, const QString& message);

private:
    void reloadIfChangedLocked() const;
    Result<void> storeLocked(const QString& name, const QVariant& value);
    void announce(SettingKey key, const Result<void>& written);
    bool boolOr(SettingKey key, bool absent) const;

    QString m_path;
    mutable QMutex m_mutex;
    mutable QVariantMap m_values;
    mutable QByteArray m_stamp; // size/mtime/inode of the file last read or written
    // The file last read held something that is no settings object (a
    // hand edit gone wrong, say); it is kept aside before it is replaced.
    mutable bool m_unreadable = false;
};
