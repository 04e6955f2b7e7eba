// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QWidget>

#include "codepane/TreeMenu.h"

class CodeEditor;
class CodeStatusBar;
class CodeTabStrip;
class CodeWorkspaceModel;
class DiffRowsView;
class DiffView;
class FileTreeModel;
class FileTreeView;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class Settings;
class VersionsPaneView;

// The code workspace on one project folder: the side bar (files or
// versions, with its switch, "Recargar", the file manager and the
// developer tools), the 8-wide divider, and the editor column (tabs, the
// header while a version or comparison is shown, the main area and the
// status bar). Every rule lives in the CodeWorkspaceModel model it owns; this view
// draws it and hands it the user's actions. The 3-second check runs while
// the view is shown.
class CodeWorkspaceView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CodeWorkspaceView)

public:
    // What other parts of the program supply.
    struct Hooks
    {
        // The in-place preview of a PDF or system-viewer file. Unset or
        // null: the file's message with its way out of the program.
        std::function<QWidget*(const QString& path, QWidget* parent)> preview;
        // "Vista previa": the preview window on a file.
        std::function<void(const QString& path)> previewWindow;
        // The developer-tools window.
        std::function<void()> openDevTools;
        // Types a reference into a running AI terminal of the project.
        std::function<bool(const QString& cwd, const QString& text)> insertInChat;
    };

    CodeWorkspaceView(const QString& root, bool startWithVersions, const std::optional<QString>& startFile,
                      Hooks hooks = {}, QWidget* parent = nullptr);
    // Over a model of the caller's (tests: their own settings and git).
    CodeWorkspaceView(CodeWorkspaceModel* model, Hooks hooks, QWidget* parent = nullptr);
    ~CodeWorkspaceView() override;

    CodeWorkspaceModel& model() const { return *m_model; }

    // The parts, for the keyboard, screen readers and tests.
    CodeTabStrip* tabStrip() const { return m_tabs; }
    CodeStatusBar* statusBar() const { return m_status; }
    FileTreeView* fileTree() const { return m_tree; }
    VersionsPaneView* versionsPane() const { return m_versions; }
    QToolButton* sideSwitch() const { return m_sideSwitch; }
    QToolButton* reloadButton() const { return m_reload; }
    QToolButton* revealButton() const { return m_reveal; }
    QToolButton* toolsButton() const { return m_tools; }
    QWidget* divider() const { return m_divider; }
    QWidget* sideBar() const { return m_side; }
    QWidget* headerBar() const { return m_header; }
    QLabel* headerTitle() const { return m_headerTitle; }
    QStackedWidget* mainArea() const { return m_main; }
    CodeEditor* editor() const { return m_editor; }

    // The tree's menus as they would open now; the caller owns them.
    QMenu* itemMenu(const QString& path, bool isDir);
    QMenu* emptyAreaMenu();
    // Carries out one menu entry for `path` (the project folder for the
    // empty area's entries).
    void perform(TreeMenu::Action action, const QString& path, bool isDir);

    // The shown name prompt, if any.
    QDialog* namePrompt() const { return m_prompt; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void wireModel();
    QWidget* makeSideBar();
    void sync();
    void syncMain();
    void syncSide();
    // The file side's width as shown: its setting, narrowed so that the
    // editor column keeps its least width (200).
    void fitSide();
    void showMenu(const std::optional<QString>& path, bool isDir, const QPoint& at);
    void fillOpenWith(QMenu* menu, const QString& path);
    void openPrompt();
    void askDelete();
    void askExternalChange(const QString& path);
    void askDiscard(const QString& path);
    bool putTextOnClipboard(const QString& text);
    QWidget* unsupportedView();

    CodeWorkspaceModel* m_model = nullptr;
    Hooks m_hooks;
    FileTreeModel* m_treeModel = nullptr;
    FileTreeView* m_tree = nullptr;
    VersionsPaneView* m_versions = nullptr;
    QWidget* m_side = nullptr;
    QLabel* m_sideTitle = nullptr;
    QStackedWidget* m_sideStack = nullptr;
    QToolButton* m_sideSwitch = nullptr;
    QToolButton* m_reload = nullptr;
    QToolButton* m_reveal = nullptr;
    QToolButton* m_tools = nullptr;
    QWidget* m_divider = nullptr;
    CodeTabStrip* m_tabs = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_headerTitle = nullptr;
    QStackedWidget* m_main = nullptr;
    CodeEditor* m_editor = nullptr;
    DiffView* m_diff = nullptr;
    DiffRowsView* m_compare = nullptr;
    QWidget* m_choose = nullptr;
    QPointer<QWidget> m_fileView; // image, preview or message of the file
    QString m_fileViewKey;
    CodeStatusBar* m_status = nullptr;
    QPointer<QDialog> m_prompt;
    bool m_deleteAsked = false;
    bool m_syncQueued = false;
};
