// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/CodeWorkspaceModel.h"

#include <algorithm>
#include <utility>
#include <memory>

#include <QFileInfo>
#include <QFuture>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Futures.h"
#include "base/L10n.h"
#include "settings/Settings.h"
#include "workspace/DiffEngine.h"
#include "workspace/EditorFile.h"
#include "workspace/FileOps.h"
#include "workspace/FolderSignature.h"
#include "workspace/Indentation.h"
#include "workspace/Lang.h"

namespace {

struct Versions
{
    bool repo = false;
    QList<Git::Commit> commits;
    QString branch;
    QMap<QString, QString> changed;
};

QString lastComponent(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

CodeWorkspaceModel::GitOps CodeWorkspaceModel::GitOps::real()
{
    GitOps ops;
    ops.available = [] { return Git::executable().has_value(); };
    ops.isRepo = [](const QString& root) { return Git::isRepo(root); };
    ops.log = [](const QString& root, int limit, const std::optional<QString>& path) {
        return Git::log(root, limit, path);
    };
    ops.branch = [](const QString& root) {
        const Git::RunResult run =
            Git::run({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("HEAD")}, root, {},
                     Git::defaultTimeout);
        if (!run.ok)
            return QString();
        const QString name = run.out.trimmed();
        // A detached head has no branch to show.
        return name == QLatin1String("HEAD") ? QString() : name;
    };
    ops.changedFiles = [](const QString& root) { return Git::changedFiles(root); };
    ops.diff = [](const QString& root, const std::optional<QString>& commit, const std::optional<QString>& path) {
        return Git::diff(root, commit, path);
    };
    ops.snapshot = [](const QString& root, const QString& message) { return Git::snapshot(root, message); };
    ops.initIfNeeded = [](const QString& root) { Git::initIfNeeded(root); };
    return ops;
}

CodeWorkspaceModel::CodeWorkspaceModel(const QString& root, bool compact, bool startWithVersions,
                                       const std::optional<QString>& startFile, QObject* parent)
    : CodeWorkspaceModel(root, compact, startWithVersions, startFile, Settings::shared(), GitOps::real(), parent)
{
}

CodeWorkspaceModel::CodeWorkspaceModel(const QString& root, bool compact, bool startWithVersions,
                                       const std::optional<QString>& startFile, Settings& settings, GitOps git,
                                       QObject* parent)
    : QObject(parent), m_settings(settings), m_git(std::move(git)), m_compact(compact), m_startFile(startFile),
      m_side(startWithVersions ? Side::versions : Side::files)
{
    m_files.root = root;
    wireFiles();
    m_ticker = new QTimer(this);
    m_ticker->setInterval(tickInterval);
    connect(m_ticker, &QTimer::timeout, this, &CodeWorkspaceModel::tick);
    connect(&m_settings, &Settings::changed, this, [this](SettingKey key) {
        // Both settings are shared by every workspace: a change made in
        // another one shows here too.
        if (key == SettingKey::ideMinimap || key == SettingKey::ideSidebarWidth)
            Q_EMIT updated();
    });
}

CodeWorkspaceModel::~CodeWorkspaceModel() = default;

void CodeWorkspaceModel::wireFiles()
{
    m_files.hooks.open = [this](const QString& path) { open(path); };
    // How a save went is this model's message.
    m_files.hooks.save = [this] { (void)save(); };
    m_files.hooks.closeTab = [this](const QString& tab, bool saving) { closeTab(tab, saving); };
    m_files.hooks.reloadVersions = [this] { reloadVersions(); };
    // The copy and the listing of the tree that shows it both run on the
    // pool; the window only takes the new rows. Where the folder was as last
    // checked before the copy, its fingerprint after the copy (taken before
    // the listing, so a later change still differs) is the one now known,
    // and the next tick does not take the pasted tree in a second time.
    m_files.hooks.copyInBackground = [this](const QString& from, const QString& to,
                                            std::function<void(bool, const QList<FileNode>&)> done) {
        struct Pasted
        {
            bool copied = false;
            QString before, after;
            QList<FileNode> tree;
        };
        const QString root = m_files.root;
        inBackground<Pasted>(
            [from, to, root] {
                Pasted pasted;
                pasted.before = FolderSignature::of(root);
                pasted.copied = ProjectFiles::copyItem(from, to);
                pasted.after = FolderSignature::of(root);
                pasted.tree = ProjectFiles::listTree(root);
                return pasted;
            },
            [this, done = std::move(done)](const Pasted& result) {
                done(result.copied, result.tree);
                if (result.before == m_signature)
                    m_signature = result.after;
                Q_EMIT updated();
            });
    };
}

template <typename T, typename Work, typename Done>
void CodeWorkspaceModel::inBackground(Work work, Done done)
{
    ++m_inFlight;
    // When the model goes first, the result is never delivered; the work
    // only ever touches what it was given.
    Futures::whenDone(QtConcurrent::run(std::move(work)), this,
                      [this, done = std::move(done)](const T& result) mutable {
                          --m_inFlight;
                          done(result);
                      });
}

void CodeWorkspaceModel::withFiles(const std::function<void(ProjectFiles&)>& operation)
{
    operation(m_files);
    Q_EMIT updated();
}

void CodeWorkspaceModel::setText(const QString& text)
{
    if (!m_files.selectedFile || m_readOnly || m_files.text == text)
        return;
    m_files.text = text;
    Q_EMIT updated();
}

void CodeWorkspaceModel::setCursor(int line, int column)
{
    if (line == m_cursorLine && column == m_cursorColumn)
        return;
    m_cursorLine = line;
    m_cursorColumn = column;
    Q_EMIT updated();
}

void CodeWorkspaceModel::appeared()
{
    m_files.reloadTree();
    reloadVersions();
    if (m_startFile)
        open(m_startFile);
    m_ticker->start();
    Q_EMIT updated();
}

void CodeWorkspaceModel::disappeared()
{
    m_ticker->stop();
}

bool CodeWorkspaceModel::leaveSelected()
{
    if (save())
        return true;
    // The edits could not be written: they go only when the user says so.
    return m_hooks.confirmDiscard && m_files.selectedFile && m_hooks.confirmDiscard(*m_files.selectedFile);
}

void CodeWorkspaceModel::open(const std::optional<QString>& path)
{
    if (!path)
        return;
    m_showing = Showing::file();
    if (path == m_files.selectedFile) {
        Q_EMIT updated();
        return;
    }
    if (m_files.text != m_files.original && !leaveSelected()) {
        Q_EMIT updated();
        return;
    }
    openChecked(*path);
    Q_EMIT updated();
}

void CodeWorkspaceModel::openChecked(const QString& path)
{
    if (!m_files.openTabs.contains(path))
        m_files.openTabs.append(path);
    m_files.selectedFile = path;
    m_files.message.reset();
    m_readOnly = false;
    readSelected(path);
}

void CodeWorkspaceModel::readSelected(const QString& path)
{
    const std::optional<FileKind> viewer = m_hooks.viewerKind ? m_hooks.viewerKind(path) : std::nullopt;
    FileKind kind;
    QString text;
    if (viewer && (viewer->kind == FileKind::Kind::image || viewer->kind == FileKind::Kind::preview)) {
        kind = *viewer;
    } else {
        // Stamped before the read: a change made while reading shows as a
        // change at the next save.
        const std::optional<EditorFile::Stamp> before = EditorFile::stamp(path);
        const EditorFile::Read read = EditorFile::read(path, EditorFile::openLimit);
        m_diskStamp = before;
        if (read.text) {
            kind = FileKind::text();
            text = *read.text;
        } else if (read.failure == EditorFile::Failure::tooLarge) {
            kind = FileKind::unsupported(tr_("Archivo demasiado grande para mostrarlo aquí"));
        } else if (read.failure == EditorFile::Failure::notRegular) {
            kind = FileKind::unsupported(tr_("No es un archivo normal: no se puede mostrar aquí"));
        } else {
            kind = FileKind::unsupported(tr_("Archivo binario: no se puede mostrar como texto"));
        }
    }
    m_kind = kind;
    m_externalChange.reset();
    if (kind.kind != FileKind::Kind::text) {
        text.clear();
        m_readOnly = true;
        m_diskStamp.reset();
    }
    m_files.text = text;
    m_files.original = text;
}

bool CodeWorkspaceModel::save()
{
    if (!m_files.selectedFile || m_files.text == m_files.original || m_readOnly)
        return true;
    const QString path = *m_files.selectedFile;
    if (m_externalChange == path)
        return false; // the question is still open
    const std::optional<EditorFile::Stamp> now = EditorFile::stamp(path);
    if (now && now != m_diskStamp) {
        // Another program (often the AI tool in the terminal) wrote the
        // file since it was read: writing now would throw its work away.
        // A file that is gone has nothing to lose and is written again.
        m_externalChange = path;
        m_files.message = tr_("El archivo cambió en el disco");
        if (m_hooks.externalChange)
            m_hooks.externalChange(path);
        Q_EMIT updated();
        return false;
    }
    return writeSelected();
}

bool CodeWorkspaceModel::writeSelected()
{
    const QString path = *m_files.selectedFile;
    if (!EditorFile::save(path, m_files.text)) {
        m_files.message = tr_("No se pudo guardar");
        Q_EMIT updated();
        return false;
    }
    m_diskStamp = EditorFile::stamp(path);
    m_files.original = m_files.text;
    m_files.message = tr_("Guardado");
    Q_EMIT updated();
    return true;
}

void CodeWorkspaceModel::resolveExternalChange(ExternalChoice choice)
{
    const std::optional<QString> asked = std::exchange(m_externalChange, std::nullopt);
    if (!asked || asked != m_files.selectedFile || m_kind.kind != FileKind::Kind::text) {
        Q_EMIT updated();
        return;
    }
    switch (choice) {
    case ExternalChoice::overwrite:
        // How the write went is this model's message.
        if (m_files.text != m_files.original)
            (void)writeSelected();
        break;
    case ExternalChoice::takeDisk:
        readSelected(*asked);
        m_files.message.reset();
        break;
    case ExternalChoice::cancel:
        m_files.message = tr_("No se guardó: el archivo cambió en el disco");
        break;
    }
    Q_EMIT updated();
}

void CodeWorkspaceModel::closeTab(const QString& tab, bool saving)
{
    if (saving && tab == m_files.selectedFile && m_files.text != m_files.original && !leaveSelected()) {
        Q_EMIT updated();
        return;
    }
    const qsizetype index = m_files.openTabs.indexOf(tab);
    if (index < 0) {
        Q_EMIT updated();
        return;
    }
    m_files.openTabs.removeAt(index);
    if (tab != m_files.selectedFile) {
        Q_EMIT updated();
        return;
    }
    m_files.selectedFile.reset();
    m_files.text.clear();
    m_files.original.clear();
    m_kind = FileKind::text();
    m_readOnly = false;
    if (!m_files.openTabs.isEmpty())
        open(m_files.openTabs.at(std::min(index, m_files.openTabs.size() - 1)));
    Q_EMIT updated();
}

void CodeWorkspaceModel::reload()
{
    m_files.reloadTree();
    reloadVersions();
    Q_EMIT updated();
}

void CodeWorkspaceModel::autoRefresh()
{
    applyRefresh(FolderSignature::of(m_files.root), std::nullopt);
}

namespace {

// What a tick found on the worker: the fingerprint and, when it differs
// from the one the tick started from, the new tree.
struct FolderScan
{
    QString signature;
    std::optional<QList<FileNode>> tree;
};

} // namespace

void CodeWorkspaceModel::tick()
{
    // The fingerprint reads thousands of entries: it is taken away from the
    // window, one tick at a time.
    if (m_tickRunning)
        return;
    m_tickRunning = true;
    const QString root = m_files.root;
    const QString known = m_signature;
    inBackground<FolderScan>(
        [root, known] {
            FolderScan scan;
            scan.signature = FolderSignature::of(root);
            if (scan.signature != known) {
                int budget = FileNode::defaultBudget;
                scan.tree = FileNode::load(root, 0, budget);
            }
            return scan;
        },
        [this](const FolderScan& scan) {
            m_tickRunning = false;
            applyRefresh(scan.signature, scan.tree);
        });
}

void CodeWorkspaceModel::applyRefresh(const QString& signature, const std::optional<QList<FileNode>>& tree)
{
    if (signature == m_signature)
        return;
    m_signature = signature;
    if (tree)
        m_files.tree = *tree;
    else
        m_files.reloadTree();
    reloadVersions();
    if (m_files.selectedFile && m_kind.kind == FileKind::Kind::text && m_files.text == m_files.original) {
        // Only a clean buffer follows the disk; edits are never replaced.
        const std::optional<EditorFile::Stamp> before = EditorFile::stamp(*m_files.selectedFile);
        const EditorFile::Read read = EditorFile::read(*m_files.selectedFile, EditorFile::openLimit);
        if (read.text) {
            m_diskStamp = before;
            if (*read.text != m_files.text) {
                m_files.text = *read.text;
                m_files.original = *read.text;
            }
        }
    }
    if (m_showing == Showing::changes())
        loadDiff(std::nullopt);
    Q_EMIT updated();
}

QString CodeWorkspaceModel::language() const
{
    if (m_files.selectedFile) {
        const auto it = m_files.languageOverride.constFind(*m_files.selectedFile);
        if (it != m_files.languageOverride.cend())
            return it.value();
    }
    return Lang::detect(m_files.selectedFile);
}

void CodeWorkspaceModel::setLanguage(const QString& id)
{
    if (!m_files.selectedFile)
        return;
    const QList<Lang>& all = Lang::all();
    if (std::none_of(all.cbegin(), all.cend(), [&](const Lang& lang) { return lang.id == id; }))
        return;
    m_files.languageOverride.insert(*m_files.selectedFile, id);
    Q_EMIT updated();
}

void CodeWorkspaceModel::setIndentChoice(const std::optional<int>& choice)
{
    if (choice && *choice != -1 && *choice != 2 && *choice != 4 && *choice != 8)
        return;
    m_indentChoice = choice;
    Q_EMIT updated();
}

QString CodeWorkspaceModel::indentLabel() const
{
    if (!m_indentChoice) {
        const std::optional<int> detected = Indentation::detect(m_files.text);
        return detected ? tr_("Espacios: %1").arg(*detected) : tr_("Tabulaciones");
    }
    if (*m_indentChoice == -1)
        return tr_("Tabulaciones");
    return tr_("Espacios: %1").arg(*m_indentChoice);
}

int CodeWorkspaceModel::indentStep() const
{
    if (!m_indentChoice)
        return Indentation::detect(m_files.text).value_or(4);
    return *m_indentChoice == -1 ? 4 : *m_indentChoice;
}

bool CodeWorkspaceModel::isTabActive(const QString& tab) const
{
    return tab == m_files.selectedFile && m_showing == Showing::file();
}

bool CodeWorkspaceModel::isTabDirty(const QString& tab) const
{
    return tab == m_files.selectedFile && m_files.text != m_files.original;
}

bool CodeWorkspaceModel::canSave() const
{
    return m_files.selectedFile && m_files.text != m_files.original && !m_readOnly;
}

std::optional<QString> CodeWorkspaceModel::positionText() const
{
    if (!m_files.selectedFile || m_showing != Showing::file() || m_kind.kind != FileKind::Kind::text)
        return std::nullopt;
    return tr_("Línea %1, Columna %2").arg(m_cursorLine).arg(m_cursorColumn);
}

bool CodeWorkspaceModel::showsFileControls() const
{
    return m_files.selectedFile && m_kind.kind == FileKind::Kind::text;
}

bool CodeWorkspaceModel::showMinimap() const
{
    return m_settings.ideMinimap();
}

void CodeWorkspaceModel::toggleMinimap()
{
    // A failed write is the store's warning notice; the choice counts for
    // this run.
    (void)m_settings.setBool(SettingKey::ideMinimap, !showMinimap());
    Q_EMIT updated();
}

QString CodeWorkspaceModel::minimapHelp() const
{
    return showMinimap() ? tr_("Ocultar la vista previa del código") : tr_("Mostrar la vista previa del código");
}

std::optional<QString> CodeWorkspaceModel::headerTitle() const
{
    switch (m_showing.what) {
    case Showing::Case::file:
        return std::nullopt;
    case Showing::Case::changes:
        return tr_("Cambios todavía sin guardar como versión");
    case Showing::Case::commit:
        for (const Git::Commit& commit : m_commits)
            if (commit.id == m_showing.hash)
                return commit.subject;
        return m_showing.hash;
    case Showing::Case::compare:
        return m_compareTitle;
    }
    return std::nullopt;
}

void CodeWorkspaceModel::beginNewFile()
{
    m_newFileName.clear();
    m_showNewFile = true;
    Q_EMIT updated();
}

void CodeWorkspaceModel::setShowNewFile(bool shown)
{
    m_showNewFile = shown;
    Q_EMIT updated();
}

void CodeWorkspaceModel::setNewFileName(const QString& name)
{
    m_newFileName = name;
    Q_EMIT updated();
}

void CodeWorkspaceModel::setPendingDelete(const std::optional<QString>& item)
{
    m_pendingDelete = item;
    Q_EMIT updated();
}

void CodeWorkspaceModel::setSide(Side side)
{
    m_side = side;
    Q_EMIT updated();
}

void CodeWorkspaceModel::flipSide()
{
    setSide(m_side == Side::versions ? Side::files : Side::versions);
}

QString CodeWorkspaceModel::sideTitle() const
{
    return m_side == Side::versions ? tr_("Versiones") : tr_("Archivos");
}

QString CodeWorkspaceModel::sideSwitchHelp() const
{
    return m_side == Side::versions ? tr_("Volver a los archivos")
                                    : tr_("Ver las versiones y los cambios de cada iteración");
}

double CodeWorkspaceModel::sideWidth() const
{
    return m_dragWidth ? *m_dragWidth : m_settings.ideSidebarWidth();
}

void CodeWorkspaceModel::dragChanged(double translation)
{
    if (!m_dragStart)
        m_dragStart = sideWidth();
    m_dragWidth = std::clamp(*m_dragStart + translation, minSideWidth, maxSideWidth);
    Q_EMIT updated();
}

void CodeWorkspaceModel::dragEnded()
{
    // The settings file is written once per drag, not at every move. A
    // failed write is the store's warning notice; the width counts for this
    // run.
    if (m_dragWidth)
        (void)m_settings.setNumber(SettingKey::ideSidebarWidth, *m_dragWidth);
    m_dragStart.reset();
    m_dragWidth.reset();
    Q_EMIT updated();
}

void CodeWorkspaceModel::showFile()
{
    m_showing = Showing::file();
    Q_EMIT updated();
}

CodeWorkspaceModel::VersionsPane CodeWorkspaceModel::versionsPane() const
{
    if (!m_git.available())
        return VersionsPane::noGit;
    return m_isRepo ? VersionsPane::list : VersionsPane::inactive;
}

void CodeWorkspaceModel::setVersionNote(const QString& note)
{
    m_versionNote = note;
    Q_EMIT updated();
}

void CodeWorkspaceModel::reloadVersions()
{
    const std::optional<QString> filter = m_historyFilter;
    const int generation = ++m_gitGeneration;
    m_latestReload = generation;
    const GitOps git = m_git;
    const QString root = m_files.root;
    inBackground<Versions>(
        [git, root, filter] {
            Versions v;
            if (!git.available() || !git.isRepo(root))
                return v;
            v.repo = true;
            v.commits = git.log(root, versionLimit, filter);
            v.branch = git.branch(root);
            v.changed = git.changedFiles(root);
            return v;
        },
        [this, generation](const Versions& v) {
            if (generation != m_latestReload)
                return;
            m_isRepo = v.repo;
            m_commits = v.commits;
            m_branch = v.branch;
            m_changed = v.changed;
            Q_EMIT versionsReloaded();
            Q_EMIT updated();
        });
}

void CodeWorkspaceModel::saveVersion()
{
    // A version made while the buffer could not be written would leave the
    // edits out of it and still say it was saved.
    if (m_files.text != m_files.original && !save())
        return;
    QString message = FileOps::trimBlanks(m_versionNote);
    if (message.isEmpty())
        message = tr_("Versión guardada a mano");
    const GitOps git = m_git;
    const QString root = m_files.root;
    inBackground<bool>([git, root, message] { return git.snapshot(root, message); },
                       [this](bool made) {
                           if (made) {
                               m_versionNote.clear();
                               m_files.message = tr_("Versión guardada");
                           } else {
                               m_files.message = tr_("No hay cambios para guardar");
                           }
                           reloadVersions();
                           // The changes just saved are no longer unsaved:
                           // the diff shown for them is read again.
                           if (made && m_showing == Showing::changes())
                               loadDiff(std::nullopt);
                           Q_EMIT versionSaved(made);
                           Q_EMIT updated();
                       });
}

void CodeWorkspaceModel::loadDiff(const std::optional<QString>& commit)
{
    const std::optional<QString> filter = m_historyFilter;
    const int generation = ++m_gitGeneration;
    m_latestDiff = generation;
    m_diffText = tr_("Cargando…");
    Q_EMIT updated();
    const GitOps git = m_git;
    const QString root = m_files.root;
    inBackground<QString>([git, root, commit, filter] { return git.diff(root, commit, filter); },
                          [this, generation, commit](const QString& text) {
                              if (generation != m_latestDiff)
                                  return;
                              if (!commit && text.isEmpty())
                                  m_diffText = tr_("No hay cambios desde la última versión.");
                              else
                                  m_diffText = text;
                              Q_EMIT diffLoaded();
                              Q_EMIT updated();
                          });
}

void CodeWorkspaceModel::activateVersions()
{
    // Starting a repository adds every file of the folder: in a large one
    // that takes a while, so it runs off the main thread like the rest.
    const GitOps git = m_git;
    const QString root = m_files.root;
    inBackground<bool>(
        [git, root] {
            git.initIfNeeded(root);
            return true;
        },
        [this](bool) { reloadVersions(); });
}

void CodeWorkspaceModel::select(const std::optional<Showing>& choice)
{
    m_showing = choice.value_or(Showing::file());
    Q_EMIT updated();
    if (m_showing.what == Showing::Case::changes)
        loadDiff(std::nullopt);
    else if (m_showing.what == Showing::Case::commit)
        loadDiff(m_showing.hash);
}

void CodeWorkspaceModel::showHistory(const QString& file)
{
    m_historyFilter = FileOps::relative(file, m_files.root);
    m_side = Side::versions;
    m_showing = Showing::file();
    reloadVersions();
    Q_EMIT updated();
}

void CodeWorkspaceModel::clearHistoryFilter()
{
    m_historyFilter.reset();
    reloadVersions();
    m_showing = Showing::file();
    Q_EMIT updated();
}

void CodeWorkspaceModel::setCompareLeft(const std::optional<QString>& file)
{
    m_compareLeft = file;
    Q_EMIT updated();
}

void CodeWorkspaceModel::compare(const QString& left, const QString& right)
{
    m_compareLeft.reset();
    // Below the limit only: the last accepted size is one byte short of it.
    const EditorFile::Read leftText = EditorFile::read(left, compareLimit - 1);
    const EditorFile::Read rightText = leftText.text ? EditorFile::read(right, compareLimit - 1) : EditorFile::Read{};
    if (!leftText.text || !rightText.text) {
        m_files.message = tr_("Solo se pueden comparar archivos de texto");
        Q_EMIT updated();
        return;
    }
    const DiffEngine::Result result = DiffEngine::compare(*leftText.text, *rightText.text, false, false, 3);
    m_compareRows = result.rows;
    const bool refused = result.rows.size() == 1 && result.rows.first().kind == DiffRow::Kind::info && result.added == 0
                         && result.removed == 0 && result.unchanged == 0;
    const QString leftName = lastComponent(left);
    const QString rightName = lastComponent(right);
    if (!refused && result.added == 0 && result.removed == 0)
        m_compareTitle = leftName + QLatin1String(" = ") + rightName + QStringLiteral(" · ") + tr_("idénticos");
    else
        m_compareTitle = leftName + QStringLiteral(" ↔ ") + rightName;
    m_showing = Showing::compare();
    Q_EMIT updated();
}
