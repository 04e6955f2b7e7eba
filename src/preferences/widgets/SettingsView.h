// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class AppUpdater;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class Store;

// The preferences: one grouped form of 560 × 580 whose sections, in order,
// change every stored preference ("General", "Herramientas", "Sesiones
// nuevas", "Terminal", "Apariencia", "Editor", "Respaldo", the update
// section, "Gestor de archivos", "Acerca de"). Each change goes to the
// settings store or to the service that owns it at once. The login item and
// the backup timer are set up on a worker; their switches then show what the
// system reports, with one line saying why when that is not what was asked.
class SettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsView)

public:
    SettingsView(Store& store, AppUpdater& updater, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The controls, for tests and the screen renderer.
    QCheckBox* loginToggle() const { return m_login; }
    QLabel* loginReason() const { return m_loginReason; }
    QCheckBox* trayToggle() const { return m_tray; }
    QLabel* toolState(int row) const { return row == 0 ? m_claudeState : m_codexState; }
    QLabel* baseFolderLabel() const { return m_base; }
    QPushButton* changeBaseButton() const { return m_changeBase; }
    QPushButton* resetBaseButton() const { return m_resetBase; }
    QToolButton* terminalMenu() const { return m_terminal; }
    QButtonGroup* appearanceGroup() const { return m_appearance; }
    QCheckBox* sidebarToggle() const { return m_sidebar; }
    QCheckBox* backupToggle() const { return m_backup; }
    QLabel* backupReason() const { return m_backupReason; }
    QCheckBox* keepForeverToggle() const { return m_keep; }
    QLabel* fileManagerState() const { return m_fileManager; }
    QPushButton* licensesButton() const { return m_licenses; }
    QPushButton* removeExamplesButton() const { return m_removeExamples; }
    // Shown while the last change could not be written to the settings file.
    QLabel* saveProblem() const { return m_saveProblem; }

    // The base folder as shown: the path with the home folder as "~".
    static QString shownFolder(const QString& path);
    static const QStringList& appearanceValues(); // "system", "light", "dark"

    // Reads again what the sections show from the disk: the tools' folders,
    // the file-manager entries, the example sessions.
    void refresh();

Q_SIGNALS:
    // The login item or the backup finished a change (tests wait for it).
    void serviceChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* general();
    QWidget* tools();
    QWidget* newSessions();
    QWidget* terminal();
    QWidget* appearance();
    QWidget* editor();
    QWidget* backup();
    QWidget* fileManager();
    QWidget* about();

    void rebuildTerminalMenu();
    void showBase();
    void changeLogin(bool on);
    void changeBackup(bool on);
    void saved(bool written);

    Store& m_store;
    AppUpdater& m_updater;
    QCheckBox* m_login = nullptr;
    QLabel* m_loginReason = nullptr;
    QCheckBox* m_tray = nullptr;
    QLabel* m_claudeState = nullptr;
    QLabel* m_codexState = nullptr;
    QLabel* m_base = nullptr;
    QPushButton* m_changeBase = nullptr;
    QPushButton* m_resetBase = nullptr;
    QToolButton* m_terminal = nullptr;
    QButtonGroup* m_appearance = nullptr;
    QCheckBox* m_sidebar = nullptr;
    QCheckBox* m_backup = nullptr;
    QLabel* m_backupReason = nullptr;
    QCheckBox* m_keep = nullptr;
    QLabel* m_fileManager = nullptr;
    QPushButton* m_licenses = nullptr;
    QPushButton* m_removeExamples = nullptr;
    QLabel* m_saveProblem = nullptr;
};
