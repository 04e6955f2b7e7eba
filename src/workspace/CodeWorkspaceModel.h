// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include "workspace/DiffRow.h"
#include "workspace/EditorFile.h"
#include "workspace/FileKind.h"
#include "workspace/ProjectFiles.h"
#include "workspace/Git.h"

class QTimer;
class Settings;

// The state of one code workspace: one project folder shown as a file tree
// or as its list of versions, the open files as tabs with one text buffer
// for the selected file, the text of a version or of the unsaved changes,
// the last comparison of two files, and what the status bar says. The views
// draw it and call its operations; nothing here draws.
//
// The file side (tree, tabs, selection, buffer, language overrides, status
// message and the file operations) is the `ProjectFiles` returned by
// files(); its hooks for opening, saving, closing tabs and reloading the
// versions are wired to this model. The host still answers its hooks for
// the chat terminals, the clipboard and the Trash.
//
// Everything is read and written on the main thread. Git runs on the global
// thread pool, one work item per request, and its results come back to the
// main thread; of the list reloads in flight only the newest one's result
// is applied, and likewise of the diff loads (each takes a new
// gitGeneration).
class CodeWorkspaceModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CodeWorkspaceModel)

public:
    // What the side bar shows.
    enum class Side { files, versions };

    // What the main area shows: the selected file, the changes not yet
    // saved as a version, one version's text (by its full hash), or the
    // last comparison.
    struct Showing
    {
        enum class Case { file, changes, commit, compare };
        Case what = Case::file;
        QString hash; // for `commit` only

        static Showing file() { return {}; }
        static Showing changes() { return {Case::changes, {}}; }
        static Showing commit(const QString& id) { return {Case::commit, id}; }
        static Showing compare() { return {Case::compare, {}}; }
        friend bool operator==(const Showing&, const Showing&) = default;
    };

    // The three faces of the versions side.
    enum class VersionsPane {
        noGit,    // no git program: only the note that git is needed
        inactive, // the folder keeps no versions: the offer to start them
        list,     // the note field, the save button, the filter and the list
    };

    // The git operations the versions side uses, called on worker threads.
    // Tests wrap or replace them; the defaults are those of `Git`.
    struct GitOps
    {
        std::function<bool()> available;
        std::function<bool(const QString& root)> isRepo;
        std::function<QList<Git::Commit>(const QString& root, int limit, const std::optional<QString>& path)> log;
        std::function<QString(const QString& root)> branch;
        std::function<QMap<QString, QString>(const QString& root)> changedFiles;
        std::function<QString(const QString& root, const std::optional<QString>& commit,
                              const std::optional<QString>& path)>
            diff;
        std::function<bool(const QString& root, const QString& message)> snapshot;
        std::function<void(const QString& root)> initIfNeeded;

        static GitOps real();
    };

    // What the desktop and the preview area answer.
    struct Hooks
    {
        // The kind of a file that a viewer shows rather than the editor: an
        // image, or a PDF or system-viewer file (`preview`); none for any
        // other file. Unset: every file goes to the editor or its message.
        std::function<std::optional<FileKind>(const QString& path)> viewerKind;
        // Asked when the unsaved edits of `path` could not be written and
        // the file is being left or closed: true drops them. Unset: they
        // are kept and the file stays selected.
        std::function<bool(const QString& path)> confirmDiscard;
        // Told when a save found that another program changed `path` on
        // disk since the buffer was read; the host asks the user and
        // answers through resolveExternalChange(). Unset: such a save is
        // refused and the edits stay in the buffer.
        std::function<void(const QString& path)> externalChange;
    };

    // The answers to a save over another program's change.
    enum class ExternalChoice {
        overwrite, // write the buffer over the disk version
        takeDisk,  // drop the edits and show the disk version
        cancel,    // write nothing, keep the edits
    };

    // The versions listed at most.
    static constexpr int versionLimit = 200;
    // The side bar's width limits while dragging its divider.
    static constexpr double minSideWidth = 150;
    static constexpr double maxSideWidth = 460;
    // Files of this many bytes or more are not compared.
    static constexpr qint64 compareLimit = 2'000'000;
    // Milliseconds between two checks of the folder.
    static constexpr int tickInterval = 3000;

    CodeWorkspaceModel(const QString& root, bool compact, bool startWithVersions,
                       const std::optional<QString>& startFile, QObject* parent = nullptr);
    CodeWorkspaceModel(const QString& root, bool compact, bool startWithVersions,
                       const std::optional<QString>& startFile, Settings& settings, GitOps git,
                       QObject* parent = nullptr);
    ~CodeWorkspaceModel() override;

    Hooks& hooks() { return m_hooks; }

    // ---- the file side -----------------------------------------------
    const ProjectFiles& files() const { return m_files; }
    // Runs one of the file operations (create, rename, paste, trash, add to
    // the chat...) and announces the change.
    void withFiles(const std::function<void(ProjectFiles&)>& operation);

    const QString& root() const { return m_files.root; }
    bool compact() const { return m_compact; }
    const std::optional<QString>& startFile() const { return m_startFile; }
    const QList<FileNode>& tree() const { return m_files.tree; }
    const std::optional<QString>& selectedFile() const { return m_files.selectedFile; }
    const QString& text() const { return m_files.text; }
    const QString& original() const { return m_files.original; }
    const std::optional<QString>& message() const { return m_files.message; }
    const QStringList& openTabs() const { return m_files.openTabs; }
    bool readOnly() const { return m_readOnly; }
    const FileKind& kind() const { return m_kind; }
    const QString& signature() const { return m_signature; }

    // The editor's bindings.
    void setText(const QString& text);
    int cursorLine() const { return m_cursorLine; }
    int cursorColumn() const { return m_cursorColumn; }
    void setCursor(int line, int column);

    // When the view appears: lists the tree, reloads the versions, opens
    // the start file and starts the 3-second check.
    void appeared();
    // When the view goes away: stops the check.
    void disappeared();

    // Shows a file in the main area (a new tab the first time). Leaving a
    // file with unsaved edits saves them first.
    void open(const std::optional<QString>& path);
    // Writes the buffer of the selected file; true when it was written.
    // When the file changed on disk since it was read, nothing is written:
    // the question goes to Hooks::externalChange and false is returned.
    [[nodiscard]] bool save();
    // The file whose save waits for the user's answer, if any.
    const std::optional<QString>& externalChange() const { return m_externalChange; }
    void resolveExternalChange(ExternalChoice choice);
    // Closes a tab; with `saving`, unsaved edits of the selected file are
    // written first.
    void closeTab(const QString& tab, bool saving);
    // "Recargar": the tree and the versions, not the open file.
    void reload();
    // The 3-second check of the folder, all of it on the calling thread.
    void autoRefresh();
    // The same as the ticker runs it: the fingerprint and, when it changed,
    // the new tree are read on the pool; the rest is applied when they
    // come back.
    void tick();

    // The language id of the selected file, and the user's choice of one.
    QString language() const;
    const QHash<QString, QString>& languageOverride() const { return m_files.languageOverride; }
    void setLanguage(const QString& id);

    // Indentation: none detects it from the text, -1 means tabs, 2, 4 or 8
    // that many spaces; other values are ignored.
    const std::optional<int>& indentChoice() const { return m_indentChoice; }
    void setIndentChoice(const std::optional<int>& choice);
    QString indentLabel() const;
    // The editor's indentation step in spaces.
    int indentStep() const;

    // ---- tabs and status bar -------------------------------------------
    bool isTabActive(const QString& tab) const;
    bool isTabDirty(const QString& tab) const;
    bool canSave() const;
    // "Línea 3, Columna 7" while a text file is shown; none otherwise.
    std::optional<QString> positionText() const;
    // Whether the indentation, minimap and language controls are shown.
    bool showsFileControls() const;
    bool showMinimap() const;
    void toggleMinimap();
    QString minimapHelp() const;
    // The header bar's title while the main area shows no file.
    std::optional<QString> headerTitle() const;

    bool showNewFile() const { return m_showNewFile; }
    const QString& newFileName() const { return m_newFileName; }
    // The new-file button: an empty name, the popover shown.
    void beginNewFile();
    void setShowNewFile(bool shown);
    void setNewFileName(const QString& name);
    const std::optional<QString>& pendingDelete() const { return m_pendingDelete; }
    void setPendingDelete(const std::optional<QString>& item);

    // ---- side bar --------------------------------------------------------
    Side side() const { return m_side; }
    void setSide(Side side);
    void flipSide();
    QString sideTitle() const;
    QString sideSwitchHelp() const;
    double sideWidth() const;
    const std::optional<double>& dragStart() const { return m_dragStart; }
    // The divider: each change carries the drag's horizontal translation.
    void dragChanged(double translation);
    void dragEnded();

    // ---- main area -------------------------------------------------------
    const Showing& showing() const { return m_showing; }
    // "Ver archivo".
    void showFile();

    // ---- versions --------------------------------------------------------
    VersionsPane versionsPane() const;
    bool isRepo() const { return m_isRepo; }
    const QList<Git::Commit>& commits() const { return m_commits; }
    const QString& branch() const { return m_branch; }
    const QMap<QString, QString>& changed() const { return m_changed; }
    const QString& diffText() const { return m_diffText; }
    const QString& versionNote() const { return m_versionNote; }
    void setVersionNote(const QString& note);
    int gitGeneration() const { return m_gitGeneration; }
    const std::optional<QString>& historyFilter() const { return m_historyFilter; }

    void reloadVersions();
    void saveVersion();
    void loadDiff(const std::optional<QString>& commit);
    // "Activar versiones".
    void activateVersions();
    // The list's selection; none is an emptied selection.
    void select(const std::optional<Showing>& choice);
    // "Ver historial del archivo" and the filter row's button.
    void showHistory(const QString& file);
    void clearHistoryFilter();
    // Whether work of the versions side is still running.
    bool gitBusy() const { return m_inFlight > 0; }

    // ---- comparison -------------------------------------------------------
    const std::optional<QString>& compareLeft() const { return m_compareLeft; }
    void setCompareLeft(const std::optional<QString>& file);
    const QList<DiffRow>& compareRows() const { return m_compareRows; }
    const QString& compareTitle() const { return m_compareTitle; }
    void compare(const QString& left, const QString& right);

Q_SIGNALS:
    // Any field changed.
    void updated();
    // A list reload's result was applied.
    void versionsReloaded();
    // A diff's text was applied.
    void diffLoaded();
    // A version was made (true) or none was (false).
    void versionSaved(bool made);

private:
    void wireFiles();
    void openChecked(const QString& path);
    bool leaveSelected();
    void readSelected(const QString& path);
    [[nodiscard]] bool writeSelected();
    void applyRefresh(const QString& signature, const std::optional<QList<FileNode>>& tree);
    template <typename T, typename Work, typename Done>
    void inBackground(Work work, Done done);

    ProjectFiles m_files;
    Settings& m_settings;
    GitOps m_git;
    Hooks m_hooks;
    QTimer* m_ticker = nullptr;

    bool m_compact = true;
    std::optional<QString> m_startFile;
    QList<Git::Commit> m_commits;
    bool m_isRepo = false;
    Showing m_showing;
    QString m_diffText;
    QString m_versionNote;
    QMap<QString, QString> m_changed;
    QString m_signature;
    bool m_readOnly = false;
    FileKind m_kind;
    int m_gitGeneration = 0;
    std::optional<QString> m_compareLeft;
    QList<DiffRow> m_compareRows;
    QString m_compareTitle;
    std::optional<QString> m_historyFilter;
    std::optional<QString> m_pendingDelete;
    int m_cursorLine = 1;
    int m_cursorColumn = 1;
    QString m_branch;
    std::optional<int> m_indentChoice;
    bool m_showNewFile = false;
    QString m_newFileName;
    Side m_side = Side::files;
    std::optional<double> m_dragStart;
    // The width while a drag runs; stored once, when the drag ends.
    std::optional<double> m_dragWidth;
    // The selected text file as it stood on disk when it was last read or
    // written by this workspace.
    std::optional<EditorFile::Stamp> m_diskStamp;
    std::optional<QString> m_externalChange;
    bool m_tickRunning = false;

    // The generations of the newest list reload and the newest diff load:
    // a result is applied when no newer request of its own kind started,
    // so a diff load never throws away the list's result, nor the reverse.
    int m_latestReload = 0;
    int m_latestDiff = 0;
    // Work items still running.
    int m_inFlight = 0;
};
