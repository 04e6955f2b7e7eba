// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "mainwindow/ContentRules.h"

class MissingToolsBanner;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QToolButton;
class SidebarView;
class Store;
class WindowModel;

// The content of the main window and of every extra window: the toolbar
// (new session, search, new window, refresh or progress, vault, usage), the
// missing-tools banner over everything, and sidebar | detail | code pane.
// The detail is built afresh when the selected item changes and updated in
// place otherwise; the code pane shows while the window's model has it
// open, and the new-session sheet while its showNewSession is up (however
// the sheet ends, the flag goes down). Each window has its own filter,
// selection and search.
class ContentView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentView)

public:
    // The views other parts of the program supply. An unset hook, or one
    // that returns null, leaves an empty slot.
    struct Hooks
    {
        // The detail of a pending launch, smart run or session.
        std::function<QWidget*(const ContentRules::Detail& detail, WindowModel* model)> detail;
        // The code pane, given the folder offered for the selection.
        std::function<QWidget*(WindowModel* model)> editor;
        // Tells the code pane of a new selection folder.
        std::function<void(QWidget* editor, const std::optional<QString>& cwd)> editorFolder;
        // Tells the code pane whether the detail shows the terminal area.
        std::function<void(QWidget* editor, bool terminalActive)> editorTerminalActive;
        // "Nueva ventana": given the number of connected screens.
        std::function<void()> newWindow;
        // "Bóveda segura".
        std::function<void()> openVault;
        // The usage pills of the toolbar.
        std::function<QWidget*()> usageButton;
        // The new-session sheet of this window, a dialog made as a child of
        // `parent` (the window); the content opens it window-modal.
        std::function<QWidget*(WindowModel* model, QWidget* parent)> newSessionSheet;
    };

    ContentView(Store& store, WindowModel* model, Hooks hooks = {}, QWidget* parent = nullptr);
    ~ContentView() override;

    WindowModel* model() const { return m_model; }
    SidebarView* sidebar() const { return m_sidebar; }
    MissingToolsBanner* banner() const { return m_banner; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* newSessionButton() const { return m_newSession; }
    QToolButton* newWindowButton() const { return m_newWindow; }
    QToolButton* refreshButton() const { return m_refresh; }
    QLabel* progressLabel() const { return m_progress; }
    QSplitter* splitter() const { return m_split; }
    QWidget* detailView() const { return m_detail; }
    QWidget* editorSlot() const { return m_editorSlot; }
    // The new-session sheet this window shows, if any.
    QWidget* newSessionSheet() const { return m_sheet; }
    const ContentRules::Detail& shownDetail() const { return m_shown; }
    std::optional<QString> selection() const;
    void setSelection(const std::optional<QString>& selection);
    std::optional<QString> editorCwd() const;
    bool sidebarCollapsed() const;

    // The placeholder's texts.
    static QString placeholderTitle();
    static QString placeholderText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeToolbar();
    void syncDetail();
    void syncToolbar();
    void syncEditor(bool animate);
    void syncEditorInputs();
    void applyRequest();
    void syncNewSession();
    void startScreenshot();
    void screenshotLook(int look);
    // Selects the screenshot's session and shapes the window; false while
    // no listed session has the wanted title.
    bool screenshotTake();

    Store& m_store;
    WindowModel* m_model;
    Hooks m_hooks;
    SidebarView* m_sidebar = nullptr;
    MissingToolsBanner* m_banner = nullptr;
    QSplitter* m_split = nullptr;
    QWidget* m_detailHost = nullptr;
    QWidget* m_detail = nullptr;
    QWidget* m_editorSlot = nullptr;
    QWidget* m_editor = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_newSession = nullptr;
    QToolButton* m_newWindow = nullptr;
    QToolButton* m_refresh = nullptr;
    QWidget* m_loadingBox = nullptr;
    QLabel* m_progress = nullptr;
    QPointer<QWidget> m_sheet;
    ContentRules::Detail m_shown;
    bool m_detailBuilt = false;
    bool m_sidebarHidden = false;
    bool m_shotStarted = false;
    bool m_shotTaken = false;
    int m_sidebarWidth = 330;
};
