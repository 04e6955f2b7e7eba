// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/CodeWorkspaceView.h"

#include <algorithm>

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "codepane/FileClipboard.h"
#include "codepane/OpenWith.h"
#include "codepane/widgets/CodeStatusBar.h"
#include "codepane/widgets/CodeTabStrip.h"
#include "codepane/widgets/EmptyStateView.h"
#include "codepane/widgets/FileTreeModel.h"
#include "codepane/widgets/FileTreeView.h"
#include "codepane/widgets/VersionsPaneView.h"
#include "preview/ImageFile.h"
#include "preview/PreviewType.h"
#include "preview/widgets/ImagePreview.h"
#include "terminals/ExternalTerminal.h"
#include "ui/widgets/FileManager.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/Prompter.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/ToolButtons.h"
#include "ui/widgets/TypeScale.h"
#include "workspace/CodeWorkspaceModel.h"
#include "workspace/FileOps.h"
#include "workspace/widgets/CodeEditor.h"
#include "workspace/widgets/DiffRowsView.h"
#include "workspace/widgets/DiffView.h"

namespace {

QString menuText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString lastComponent(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The strip between the side bar and the editor: 8 wide, a hairline in
// its centre; dragging it (or the arrow keys while it has focus) resizes
// the side bar.
class Divider final : public QWidget
{
public:
    Divider(CodeWorkspaceModel& model, QWidget* parent) : QWidget(parent), m_model(model)
    {
        setObjectName(QStringLiteral("sideDivider"));
        setFixedWidth(8);
        setCursor(Qt::SplitHCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(tr_("Ancho de la barra lateral"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(width() / 2, 0, 1, height()), Theme::hairline().in(this));
        if (hasFocus())
            p.fillRect(QRect(width() / 2 - 1, 0, 3, height()), palette().color(QPalette::Highlight));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressX = event->globalPosition().x();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_pressX)
            m_model.dragChanged(event->globalPosition().x() - *m_pressX);
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (!m_pressX)
            return;
        m_pressX.reset();
        m_model.dragEnded();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            m_model.dragChanged(event->key() == Qt::Key_Left ? -20 : 20);
            m_model.dragEnded();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    CodeWorkspaceModel& m_model;
    std::optional<double> m_pressX;
};

// A bar painted in the code surfaces' bar colour.
class Bar final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::barBackground().in(this));
        p.fillRect(QRect(0, height() - 1, width(), 1), Theme::hairline().in(this));
    }
};

} // namespace

CodeWorkspaceView::CodeWorkspaceView(const QString& root, bool startWithVersions,
                                     const std::optional<QString>& startFile, Hooks hooks, QWidget* parent)
    : CodeWorkspaceView(new CodeWorkspaceModel(root, true, startWithVersions, startFile), std::move(hooks), parent)
{
}

CodeWorkspaceView::CodeWorkspaceView(CodeWorkspaceModel* model, Hooks hooks, QWidget* parent)
    : QWidget(parent), m_model(model), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("codeWorkspace"));
    m_model->setParent(this);
    wireModel();
    build();
    sync();
}

CodeWorkspaceView::~CodeWorkspaceView()
{
    // The model's hooks point into this view: none may run from here on.
    m_model->hooks() = {};
    disconnect(m_model, nullptr, this, nullptr);
}

void CodeWorkspaceView::wireModel()
{
    CodeWorkspaceModel::Hooks& hooks = m_model->hooks();
    hooks.viewerKind = [](const QString& path) -> std::optional<FileKind> {
        if (ImageFile::extensions().contains(PreviewType::extension(path)))
            return FileKind::image();
        const PreviewType::Kind kind = PreviewType::of(path);
        if (kind == PreviewType::pdf || kind == PreviewType::systemViewer)
            return FileKind::preview();
        return std::nullopt;
    };
    hooks.confirmDiscard = [this](const QString& path) {
        // The question answers later; until then the edits stay.
        if (m_model->externalChange() != path)
            askDiscard(path);
        return false;
    };
    hooks.externalChange = [this](const QString& path) { askExternalChange(path); };
    m_model->withFiles([this](ProjectFiles& files) {
        files.hooks.insertInChat = m_hooks.insertInChat;
        files.hooks.putTextOnClipboard = [this](const QString& text) { return putTextOnClipboard(text); };
        files.hooks.putFileOnClipboard = [this](const QString& path) {
            const std::optional<FileClip>& clip = m_model->files().clipboardItem;
            const bool cut = clip && clip->url == path && clip->cut;
            QClipboard* board = QGuiApplication::clipboard();
            board->setMimeData(FileClipboard::forFile(path, cut));
        };
    });
    connect(m_model, &CodeWorkspaceModel::updated, this, [this] {
        // Many changes in one turn give one redraw.
        if (m_syncQueued)
            return;
        m_syncQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_syncQueued = false;
                sync();
            },
            Qt::QueuedConnection);
    });
}

QWidget* CodeWorkspaceView::makeSideBar()
{
    m_side = new QWidget(this);
    m_side->setObjectName(QStringLiteral("sideBar"));
    auto* column = new QVBoxLayout(m_side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(m_side);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    m_sideTitle = Labels::secondary(QString(), header, Labels::Wrap::none);
    m_sideTitle->setFont(TypeScale::caption(QFont::Bold));
    row->addWidget(m_sideTitle);
    row->addStretch(1);
    m_sideSwitch = ToolButtons::icon(QStringLiteral("clock.arrow.circlepath"), QString(), header, 14);
    m_sideSwitch->setObjectName(QStringLiteral("sideSwitch"));
    m_sideSwitch->setCheckable(true);
    connect(m_sideSwitch, &QToolButton::clicked, this, [this] { m_model->flipSide(); });
    row->addWidget(m_sideSwitch);
    m_reload = ToolButtons::icon(QStringLiteral("arrow.clockwise"), tr_("Recargar"), header, 14);
    m_reload->setObjectName(QStringLiteral("reload"));
    connect(m_reload, &QToolButton::clicked, this, [this] { m_model->reload(); });
    row->addWidget(m_reload);
    m_reveal = ToolButtons::icon(QStringLiteral("folder"), tr_("Abrir en el gestor de archivos"), header, 14);
    m_reveal->setObjectName(QStringLiteral("revealRoot"));
    connect(m_reveal, &QToolButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_model->root())); });
    row->addWidget(m_reveal);
    m_tools = ToolButtons::icon(QStringLiteral("wrench.and.screwdriver"),
                                tr_("Herramientas para desarrolladores (Ctrl+Shift+D)"), header, 14);
    m_tools->setObjectName(QStringLiteral("devTools"));
    connect(m_tools, &QToolButton::clicked, this, [this] {
        if (m_hooks.openDevTools)
            m_hooks.openDevTools();
    });
    row->addWidget(m_tools);
    column->addWidget(header);

    m_sideStack = new QStackedWidget(m_side);
    m_treeModel = new FileTreeModel(this);
    m_tree = new FileTreeView(m_treeModel, m_sideStack);
    m_versions = new VersionsPaneView(*m_model, m_sideStack);
    m_sideStack->addWidget(m_tree);
    m_sideStack->addWidget(m_versions);
    column->addWidget(m_sideStack, 1);
    connect(m_tree, &FileTreeView::fileChosen, this, [this](const QString& path) { m_model->open(path); });
    connect(m_tree, &FileTreeView::menuRequested, this, &CodeWorkspaceView::showMenu);
    return m_side;
}

void CodeWorkspaceView::build()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeSideBar());
    m_divider = new Divider(*m_model, this);
    layout->addWidget(m_divider);

    auto* editorColumn = new QWidget(this);
    editorColumn->setMinimumWidth(200);
    auto* column = new QVBoxLayout(editorColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tabBar = new Bar(editorColumn);
    auto* tabRow = new QHBoxLayout(tabBar);
    tabRow->setContentsMargins(0, 0, 0, 0);
    m_tabs = new CodeTabStrip(*m_model, tabBar);
    tabRow->addWidget(m_tabs);
    column->addWidget(tabBar);

    m_header = new QWidget(editorColumn);
    m_header->setObjectName(QStringLiteral("diffHeader"));
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(10, 5, 10, 5);
    headerRow->setSpacing(8);
    m_headerTitle = new QLabel(m_header);
    m_headerTitle->setTextFormat(Qt::PlainText);
    m_headerTitle->setFont(TypeScale::caption(QFont::Bold));
    m_headerTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerRow->addWidget(m_headerTitle, 1);
    auto* showFile = new QPushButton(tr_("Ver archivo"), m_header);
    showFile->setObjectName(QStringLiteral("showFile"));
    connect(showFile, &QPushButton::clicked, this, [this] { m_model->showFile(); });
    headerRow->addWidget(showFile);
    column->addWidget(m_header);

    m_main = new QStackedWidget(editorColumn);
    m_main->setObjectName(QStringLiteral("mainArea"));
    auto* choose = new EmptyStateView(QStringLiteral("doc.text"), tr_("Elige un archivo"),
                                      tr_("Aquí puedes ver y editar el código que se generó en esta sesión."), m_main);
    m_choose = choose;
    m_main->addWidget(m_choose);
    CodeEditorInputs inputs;
    m_editor = new CodeEditor(inputs, m_main);
    m_main->addWidget(m_editor);
    connect(m_editor, &CodeEditor::textEdited, this, [this](const QString& text) { m_model->setText(text); });
    connect(m_editor, &CodeEditor::caretMoved, this,
            [this](int line, int column) { m_model->setCursor(line, column); });
    m_diff = new DiffView(QString(), m_main);
    m_main->addWidget(m_diff);
    m_compare = new DiffRowsView(m_main);
    m_main->addWidget(m_compare);
    column->addWidget(m_main, 1);

    m_status = new CodeStatusBar(*m_model, editorColumn);
    column->addWidget(m_status);
    layout->addWidget(editorColumn, 1);

    auto* save = new QShortcut(QKeySequence::Save, this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    // The model says how the save went in its message line.
    connect(save, &QShortcut::activated, this, [this] { (void)m_model->save(); });
}

void CodeWorkspaceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->appeared();
}

void CodeWorkspaceView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_model->disappeared();
}

void CodeWorkspaceView::sync()
{
    syncSide();
    m_tabs->sync();
    m_status->sync();
    syncMain();
    if (m_model->files().prompt && !m_prompt)
        openPrompt();
    if (m_model->pendingDelete() && !m_deleteAsked)
        askDelete();
}

void CodeWorkspaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitSide();
}

void CodeWorkspaceView::fitSide()
{
    if (!m_divider || !m_side)
        return;
    constexpr int editorLeast = 200;
    const int room = width() - m_divider->width() - editorLeast;
    const int side = std::max(int(CodeWorkspaceModel::minSideWidth), std::min(int(m_model->sideWidth()), room));
    if (m_side->width() != side || m_side->minimumWidth() != side)
        m_side->setFixedWidth(side);
}

void CodeWorkspaceView::syncSide()
{
    const bool versions = m_model->side() == CodeWorkspaceModel::Side::versions;
    fitSide();
    m_sideTitle->setText(m_model->sideTitle());
    m_sideSwitch->setChecked(versions);
    m_sideSwitch->setToolTip(m_model->sideSwitchHelp());
    m_sideSwitch->setAccessibleName(m_model->sideSwitchHelp());
    m_sideStack->setCurrentWidget(versions ? static_cast<QWidget*>(m_versions) : m_tree);
    m_treeModel->setTree(m_model->root(), m_model->tree(), m_model->changed());
    m_tree->showSelected(m_model->selectedFile());
    m_versions->sync();
}

QWidget* CodeWorkspaceView::unsupportedView()
{
    const QString path = m_model->selectedFile().value_or(QString());
    // A preview kind without its in-place viewer says where it can be seen.
    const QString title = m_model->kind().kind == FileKind::Kind::unsupported
                              ? m_model->kind().message
                              : tr_("Este archivo se ve en su propia aplicación");
    auto* view = new EmptyStateView(QStringLiteral("doc.questionmark"), title, lastComponent(path), m_main);
    // Only kinds that cannot run anything go to their default program;
    // a script or a program is shown in the file manager instead.
    if (PreviewType::canOpenOutside(path)) {
        view->setAction(tr_("Abrir con la app predeterminada"));
        connect(view, &EmptyStateView::actionTriggered, this, [path] {
            // Still a regular file when clicked.
            if (PreviewType::canOpenOutside(path))
                QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        });
    } else {
        view->setAction(tr_("Mostrar en el gestor de archivos"));
        connect(view, &EmptyStateView::actionTriggered, this, [path] { FileManager::reveal(path); });
    }
    return view;
}

void CodeWorkspaceView::syncMain()
{
    const CodeWorkspaceModel::Showing& showing = m_model->showing();
    const std::optional<QString> title = m_model->headerTitle();
    m_header->setVisible(showing.what != CodeWorkspaceModel::Showing::Case::file);
    m_headerTitle->setText(title.value_or(QString()));
    m_headerTitle->setToolTip(title.value_or(QString()).toHtmlEscaped());

    switch (showing.what) {
    case CodeWorkspaceModel::Showing::Case::compare:
        m_compare->setRows(m_model->compareRows());
        m_main->setCurrentWidget(m_compare);
        return;
    case CodeWorkspaceModel::Showing::Case::changes:
    case CodeWorkspaceModel::Showing::Case::commit:
        m_diff->setText(m_model->diffText());
        m_main->setCurrentWidget(m_diff);
        return;
    case CodeWorkspaceModel::Showing::Case::file:
        break;
    }
    const std::optional<QString>& selected = m_model->selectedFile();
    if (!selected) {
        m_main->setCurrentWidget(m_choose);
        return;
    }
    const FileKind& kind = m_model->kind();
    if (kind.kind == FileKind::Kind::text) {
        CodeEditorInputs inputs;
        inputs.text = m_model->text();
        inputs.file = selected;
        inputs.language = m_model->language();
        inputs.indentStep = m_model->indentStep();
        inputs.showMinimap = m_model->showMinimap();
        inputs.editable = !m_model->readOnly();
        m_editor->update(inputs);
        m_main->setCurrentWidget(m_editor);
        return;
    }
    // Another file, or another kind, starts a fresh viewer.
    const QString key = QString::number(int(kind.kind)) + QLatin1Char(':') + *selected + kind.message;
    if (key != m_fileViewKey || !m_fileView) {
        if (m_fileView)
            m_fileView->deleteLater();
        QWidget* view = nullptr;
        if (kind.kind == FileKind::Kind::image)
            view = new ImagePreview(*selected, m_main);
        else if (kind.kind == FileKind::Kind::preview && m_hooks.preview)
            view = m_hooks.preview(*selected, m_main);
        if (!view)
            view = unsupportedView();
        m_fileView = view;
        m_fileViewKey = key;
        m_main->addWidget(view);
    }
    m_main->setCurrentWidget(m_fileView);
}

QMenu* CodeWorkspaceView::itemMenu(const QString& path, bool isDir)
{
    TreeMenu::State state;
    state.isRepo = m_model->isRepo();
    state.hasClip = m_model->files().clipboardItem.has_value();
    state.compareLeft = m_model->compareLeft();
    auto* menu = new QMenu(this);
    menu->setAccessibleName(lastComponent(path));
    for (const TreeMenu::Item& item : TreeMenu::itemMenu(path, isDir, state)) {
        if (item.action == TreeMenu::Action::separator) {
            menu->addSeparator();
            continue;
        }
        if (item.action == TreeMenu::Action::openWith) {
            QMenu* sub = menu->addMenu(menuText(item.label));
            sub->setObjectName(QStringLiteral("openWithMenu"));
            connect(sub, &QMenu::aboutToShow, this, [this, sub, path] { fillOpenWith(sub, path); });
            continue;
        }
        QAction* action = menu->addAction(menuText(item.label));
        action->setEnabled(item.enabled);
        action->setData(int(item.action));
        const TreeMenu::Action what = item.action;
        connect(action, &QAction::triggered, this, [this, what, path, isDir] { perform(what, path, isDir); });
    }
    return menu;
}

QMenu* CodeWorkspaceView::emptyAreaMenu()
{
    TreeMenu::State state;
    state.hasClip = m_model->files().clipboardItem.has_value();
    auto* menu = new QMenu(this);
    const QString root = m_model->root();
    for (const TreeMenu::Item& item : TreeMenu::emptyAreaMenu(state)) {
        if (item.action == TreeMenu::Action::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(menuText(item.label));
        action->setEnabled(item.enabled);
        action->setData(int(item.action));
        const TreeMenu::Action what = item.action;
        connect(action, &QAction::triggered, this, [this, what, root] { perform(what, root, true); });
    }
    return menu;
}

void CodeWorkspaceView::fillOpenWith(QMenu* menu, const QString& path)
{
    menu->clear();
    const QList<OpenWith::App> apps = OpenWith::forFile(path).mid(0, OpenWith::shownLimit);
    if (apps.isEmpty()) {
        menu->addAction(menuText(TreeMenu::noApplications()))->setEnabled(false);
        return;
    }
    for (const OpenWith::App& app : apps) {
        QAction* action = menu->addAction(menuText(app.name));
        connect(action, &QAction::triggered, this, [app, path] { OpenWith::open(app, path); });
    }
}

void CodeWorkspaceView::showMenu(const std::optional<QString>& path, bool isDir, const QPoint& at)
{
    QMenu* menu = path ? itemMenu(*path, isDir) : emptyAreaMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

void CodeWorkspaceView::perform(TreeMenu::Action action, const QString& path, bool isDir)
{
    using TreeMenu::Action;
    const auto prompt = [this](Prompt::Kind kind, const QString& url, const QString& text) {
        m_model->withFiles([&](ProjectFiles& files) {
            files.promptText = text;
            files.prompt = Prompt{kind, url};
        });
    };
    switch (action) {
    case Action::separator:
    case Action::openWith:
        return;
    case Action::newFile:
        prompt(Prompt::Kind::NewFile, path, QString());
        return;
    case Action::newFolder:
        prompt(Prompt::Kind::NewFolder, path, QString());
        return;
    case Action::rename:
        prompt(Prompt::Kind::Rename, path, lastComponent(path));
        return;
    case Action::reveal:
        FileManager::reveal(path);
        return;
    case Action::openInTerminal:
        ExternalTerminal::open(isDir ? path : QFileInfo(path).path());
        return;
    case Action::addToChat:
        m_model->withFiles([&](ProjectFiles& files) { files.addToChat(path, isDir); });
        return;
    case Action::open:
        m_model->open(path);
        return;
    case Action::preview:
        if (m_hooks.previewWindow)
            m_hooks.previewWindow(path);
        return;
    case Action::compareWith:
        if (m_model->compareLeft())
            m_model->compare(*m_model->compareLeft(), path);
        return;
    case Action::selectForCompare:
        m_model->setCompareLeft(path);
        return;
    case Action::history:
        m_model->showHistory(path);
        return;
    case Action::cut:
    case Action::copy:
        m_model->withFiles([&](ProjectFiles& files) {
            files.clipboardItem = FileClip{path, action == Action::cut};
            files.putOnClipboard(path);
        });
        return;
    case Action::paste:
        m_model->withFiles([&](ProjectFiles& files) { files.paste(path); });
        return;
    case Action::copyPath:
        putTextOnClipboard(path);
        return;
    case Action::copyRelativePath:
        putTextOnClipboard(FileOps::relative(path, m_model->root()));
        return;
    case Action::remove:
        m_model->setPendingDelete(path);
        return;
    }
}

bool CodeWorkspaceView::putTextOnClipboard(const QString& text)
{
    QClipboard* board = QGuiApplication::clipboard();
    board->setMimeData(FileClipboard::forText(text));
    return FileClipboard::holdsText(board->mimeData(), text);
}

void CodeWorkspaceView::openPrompt()
{
    const std::optional<Prompt> prompt = m_model->files().prompt;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("namePrompt"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const QString title = TreeMenu::promptTitle(prompt);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(TypeScale::headline());
    layout->addWidget(heading);
    auto* message = new QLabel(TreeMenu::promptMessage(prompt, m_model->root()), dialog);
    message->setObjectName(QStringLiteral("promptMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* field = new QLineEdit(m_model->files().promptText, dialog);
    field->setObjectName(QStringLiteral("promptField"));
    field->setPlaceholderText(tr_("Nombre"));
    field->setAccessibleName(tr_("Nombre"));
    field->setMinimumWidth(280);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(tr_("Cancelar"), QDialogButtonBox::RejectRole);
    QPushButton* accept = buttons->addButton(tr_("Aceptar"), QDialogButtonBox::AcceptRole);
    accept->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, this, [this, field](int result) {
        const QString text = field->text();
        m_model->withFiles([&](ProjectFiles& files) {
            if (result == QDialog::Accepted && files.prompt) {
                files.promptText = text;
                files.confirmPrompt();
            }
            files.prompt.reset();
        });
    });
    m_prompt = dialog;
    dialog->open();
    field->selectAll();
    field->setFocus();
}

void CodeWorkspaceView::askDelete()
{
    const std::optional<QString> pending = m_model->pendingDelete();
    m_deleteAsked = true;
    QPointer<CodeWorkspaceView> self(this);
    Prompter::ask(this, TreeMenu::deleteTitle(pending), TreeMenu::deleteMessage(), {tr_("Cancelar"), tr_("Eliminar")},
                  [self, pending](int answer) {
                      if (!self)
                          return;
                      self->m_deleteAsked = false;
                      if (answer == 1 && pending && self->m_model->pendingDelete() == pending)
                          self->m_model->withFiles([&](ProjectFiles& files) { files.trash(*pending); });
                      self->m_model->setPendingDelete(std::nullopt);
                  });
}

void CodeWorkspaceView::askExternalChange(const QString& path)
{
    QPointer<CodeWorkspaceView> self(this);
    // "Cancelar" comes first, so Return writes nothing.
    Prompter::ask(this, tr_("«%1» cambió en el disco").arg(lastComponent(path)),
                  tr_("Otro programa lo modificó después de que lo abrieras aquí. Si lo sobrescribes, se pierde lo "
                      "que escribió ese programa."),
                  {tr_("Cancelar"), tr_("Sobrescribir"), tr_("Usar la versión del disco")}, [self](int answer) {
                      if (!self)
                          return;
                      const CodeWorkspaceModel::ExternalChoice choice =
                          answer == 1   ? CodeWorkspaceModel::ExternalChoice::overwrite
                          : answer == 2 ? CodeWorkspaceModel::ExternalChoice::takeDisk
                                        : CodeWorkspaceModel::ExternalChoice::cancel;
                      self->m_model->resolveExternalChange(choice);
                  });
}

void CodeWorkspaceView::askDiscard(const QString& path)
{
    QPointer<CodeWorkspaceView> self(this);
    Prompter::ask(this, tr_("No se pudieron guardar los cambios de «%1»").arg(lastComponent(path)),
                  tr_("Si los descartas, el archivo queda como está en el disco."),
                  {tr_("Cancelar"), tr_("Descartar los cambios")}, [self, path](int answer) {
                      if (!self || answer != 1 || self->m_model->selectedFile() != path)
                          return;
                      self->m_model->setText(self->m_model->original());
                  });
}
