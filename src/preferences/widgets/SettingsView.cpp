// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/widgets/SettingsView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QFuture>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Futures.h"
#include "sidebar/SidebarRows.h"
#include "store/Store.h"
#include "ui/widgets/AppearanceMode.h"
#include "sidebar/widgets/ChatGPTHelp.h"
#include "base/L10n.h"
#include "catalogue/BackgroundBackup.h"
#include "catalogue/ClaudeSettings.h"
#include "catalogue/DemoData.h"
#include "catalogue/Paths.h"
#include "launch/NewSessionPaths.h"
#include "settings/BuildSettings.h"
#include "settings/FileManagerEntry.h"
#include "settings/Licenses.h"
#include "settings/Settings.h"
#include "ui/widgets/Labels.h"
#include "preferences/widgets/LicensesView.h"
#include "preferences/widgets/UpdateSettingsSection.h"
#include "terminals/ExternalTerminal.h"
#include "ui/widgets/BadgeView.h"
#include "ui/widgets/ElidingLabel.h"
#include "ui/widgets/Prompter.h"
#include "ui/widgets/Symbols.h"

using namespace Qt::StringLiterals;

namespace {

// Builds a scrolling form of settings and keeps it in step with the shared Settings object, the
// state of the disk and the background services. Plain settings are written on the click and the
// result goes to saved(), which shows or hides the warning at the top. The login and backup
// switches go through applyService, which works on the thread pool and then shows the state
// actually reached. refresh() re-reads the disk when the view is shown or its window becomes
// active. The section builders must run before refresh(), because they create the widgets it
// writes to.
QGroupBox* section(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setAccessibleName(title);
    return box;
}

QCheckBox* toggle(const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setAccessibleName(text);
    return box;
}

// Starts hidden, so that an empty line takes no room in the layout until showReason gives it a
// text.
QLabel* reasonLine(QWidget* parent)
{
    QLabel* line = Labels::caption(QString(), parent);
    line->setVisible(false);
    return line;
}

// Text and visibility change together: an empty reason removes the line from the layout.
void showReason(QLabel* line, const QString& reason)
{
    line->setText(reason);
    line->setVisible(!reason.isEmpty());
}

QString productName()
{
    return u"Quorvantel AI Pro"_s;
}

} // namespace

SettingsView::SettingsView(Store& store, AppUpdater& updater, QWidget* parent)
    : QWidget(parent), m_store(store), m_updater(updater)
{
    setAccessibleName(tr_("Ajustes"));
    setFixedSize(560, 580);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Not a Tab stop of its own: Tab goes to what it holds, which it
    // scrolls into sight.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the width of the viewport, so long captions wrap; with the horizontal
    // bar switched off, wider content would be cut.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(12, 12, 12, 12);
    form->setSpacing(12);
    m_saveProblem = reasonLine(content);
    // The text is set once here; saved() switches just the visibility.
    m_saveProblem->setText(Settings::failureText(QString()));
    form->addWidget(m_saveProblem);
    // The order of this list is the order on screen, and building it runs each section's builder
    // from left to right. The cast is needed because the elements of a braced list in a range loop
    // must share one type.
    for (QWidget* s : {general(), tools(), newSessions(), terminal(), appearance(), editor(), backup(),
                       static_cast<QWidget*>(new UpdateSettingsSection(m_updater, this)), fileManager(), about()})
        form->addWidget(s);
    // Takes up spare height at the end, so the sections stay packed at the top.
    form->addStretch(1);
    scroll->setWidget(content);

    // A setting can also change outside this view. These three keys have a display that must
    // follow; a change to another key leaves the form as it is.
    connect(&Settings::shared(), &Settings::changed, this, [this](SettingKey key) {
        switch (key) {
        case SettingKey::newSessionBase:
            showBase();
            break;
        case SettingKey::externalTerminalPath:
            rebuildTerminalMenu();
            break;
        case SettingKey::showMenuBarIcon: {
            // Without the blocker, setChecked could emit toggled, whose handler would write the
            // setting once more.
            const QSignalBlocker b(m_tray);
            m_tray->setChecked(Settings::shared().showMenuBarIcon());
            break;
        }
        default:
            break;
        }
    });
    // Fills the labels that the builders left empty and decides whether the examples button shows.
    refresh();
}

SettingsView::~SettingsView() = default;

// The position is the button id in appearance(): 0 is "system", 1 is "light" and 2 is "dark". Both
// places must keep the same order.
const QStringList& SettingsView::appearanceValues()
{
    static const QStringList values{u"system"_s, u"light"_s, u"dark"_s};
    return values;
}

QString SettingsView::shownFolder(const QString& path)
{
    QString shown = path;
    const QString home = Paths::home();
    // Both exceptions guard the replacement. A home of "/" would turn each slash into a tilde, so
    // that /srv/x would read ~srv~x, and an empty search text would match between the characters.
    if (!home.isEmpty() && home != u"/"_s)
        shown.replace(home, u"~"_s);
    return shown;
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void SettingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Coming back to the window shows what changed on disk meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refresh();
}

// Covers what can change without a signal from Settings: tool folders, the file manager entry and
// the installed examples. It writes to the labels without null checks, so tools(), fileManager()
// and about() must have run.
void SettingsView::refresh()
{
    // A tool counts as connected when its session folder exists; the program itself is not looked
    // for. A plain file of that name does not count.
    const auto state = [](const QString& folder) {
        return QFileInfo(folder).isDir() ? tr_("Conectado") : tr_("No instalado");
    };
    m_claudeState->setText(state(Paths::claudeDir() + u"/projects"_s));
    m_codexState->setText(state(Paths::codexDir() + u"/sessions"_s));
    m_fileManager->setText(FileManagerEntry::installed() ? tr_("Instalada") : tr_("No instalada"));
    // The button is offered just while the archive holds examples, so this call also hides it
    // after a removal.
    m_removeExamples->setVisible(Licenses::exampleSessionsInstalled(Paths::archive()));
}

// ---- sections ----

QWidget* SettingsView::general()
{
    QGroupBox* box = section(tr_("General"), this);
    auto* layout = new QVBoxLayout(box);
    m_login = toggle(tr_("Iniciar %1 al iniciar sesión").arg(productName()), box);
    // The state is set before the signal is connected. In the other order, showing a service that
    // is already on would start a change of it.
    m_login->setChecked(BackgroundBackup::openAtLogin());
    connect(m_login, &QCheckBox::toggled, this, &SettingsView::changeLogin);
    layout->addWidget(m_login);
    m_loginReason = reasonLine(box);
    layout->addWidget(m_loginReason);
    m_tray = toggle(tr_("Mostrar el icono en la bandeja del sistema"), box);
    m_tray->setChecked(Settings::shared().showMenuBarIcon());
    // The setting's own change signal comes back to the constructor's handler, which updates this
    // box with signals blocked, so the two do not loop.
    connect(m_tray, &QCheckBox::toggled, this,
            [this](bool on) { saved(Settings::shared().setBool(SettingKey::showMenuBarIcon, on)); });
    layout->addWidget(m_tray);
    return box;
}

QWidget* SettingsView::tools()
{
    QGroupBox* box = section(tr_("Herramientas"), this);
    auto* layout = new QVBoxLayout(box);
    auto* rows = new QFormLayout;
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const Source source : {Source::claude, Source::codex}) {
        const Badges::SourceBadge b = Badges::sourceBadge(source, false);
        auto* badge = new BadgeView(b, box);
        // The tool tip is escaped because it may be read as rich text; the accessible name takes
        // the text as it is.
        badge->setToolTip(b.tooltip.toHtmlEscaped());
        badge->setAccessibleName(b.tooltip);
        // Left empty here; refresh() writes the state into it. The conditional below stores the
        // label in the member that belongs to this tool.
        QLabel* value = Labels::secondary(QString(), box);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (source == Source::claude ? m_claudeState : m_codexState) = value;
        rows->addRow(badge, value);
    }
    layout->addLayout(rows);
    layout->addWidget(new ChatGPTHelp(m_store, box));
    return box;
}

QWidget* SettingsView::newSessions()
{
    QGroupBox* box = section(tr_("Sesiones nuevas"), this);
    auto* rows = new QFormLayout(box);
    auto* value = new QWidget(box);
    auto* row = new QHBoxLayout(value);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Eliding in the middle keeps both the start of the path and the folder's own name in sight.
    auto* base = new ElidingLabel(value, Qt::ElideMiddle);
    base->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    base->setForegroundRole(QPalette::PlaceholderText);
    // The width hint is ignored, so a long path cannot widen the form; the minimum below keeps the
    // label from shrinking to nothing.
    base->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    base->setMinimumWidth(60);
    m_base = base;
    row->addWidget(m_base, 1);
    m_changeBase = new QPushButton(tr_("Cambiar…"), value);
    connect(m_changeBase, &QPushButton::clicked, this, [this] {
        // The answer may come after the view is gone. The chosen folder is stored even then; the
        // guarded pointer covers just the warning line.
        QPointer<SettingsView> self(this);
        Prompter::folder(
            window(), tr_("Elige la carpeta donde se crearán las sesiones nuevas"), tr_("Elegir"),
            [self](const std::optional<QString>& path) {
                // No path means that the dialog was cancelled. An empty one is refused too, as
                // storing it would mean a reset.
                if (!path || path->isEmpty())
                    return;
                const bool written = Settings::shared().setText(SettingKey::newSessionBase, *path);
                if (self)
                    self->saved(written);
            },
            NewSessionPaths::base());
    });
    row->addWidget(m_changeBase);
    m_resetBase = new QPushButton(tr_("Restablecer"), value);
    connect(m_resetBase, &QPushButton::clicked, this,
            [this] { saved(Settings::shared().setText(SettingKey::newSessionBase, QString())); });
    row->addWidget(m_resetBase);
    rows->addRow(tr_("Carpeta predeterminada"), value);
    // Needs both the label and the reset button, so it comes after their creation.
    showBase();
    return box;
}

// Two values are used: the label shows the folder in effect, while the stored text decides on the
// reset button. With nothing stored, the label still shows what NewSessionPaths::base() gives and
// the button is hidden.
void SettingsView::showBase()
{
    const QString stored = Settings::shared().newSessionBase();
    // The cast relies on newSessions() having created m_base as an ElidingLabel; the member's type
    // must not be trusted for another kind of label.
    static_cast<ElidingLabel*>(m_base)->setFullText(shownFolder(NewSessionPaths::base()));
    m_resetBase->setVisible(!stored.isEmpty());
}

QWidget* SettingsView::terminal()
{
    QGroupBox* box = section(tr_("Terminal"), this);
    auto* layout = new QVBoxLayout(box);
    auto* rows = new QFormLayout;
    m_terminal = new QToolButton(box);
    // The button has no action of its own; a click opens the menu directly.
    m_terminal->setPopupMode(QToolButton::InstantPopup);
    m_terminal->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // setMenu does not take ownership, so the menu is made a child of the button and goes with it.
    m_terminal->setMenu(new QMenu(m_terminal));
    rows->addRow(tr_("Terminal externa"), m_terminal);
    layout->addLayout(rows);
    layout->addWidget(Labels::caption(
        tr_("La terminal de dentro de la app usa tu shell de siempre. Esta es la que se abre con «Reanudar en "
            "ventana de Terminal». De fábrica es la terminal predeterminada del escritorio; puedes elegir otra que "
            "tengas instalada."),
        box));
    rebuildTerminalMenu();
    return box;
}

// Runs once while the section is built and again whenever the stored terminal changes. The menu
// object stays and its actions are replaced, so the title and the tick follow from one reading of
// the current choice.
void SettingsView::rebuildTerminalMenu()
{
    const QString current = ExternalTerminal::app();
    const QString title = current.isEmpty() ? tr_("Ninguna") : ExternalTerminal::displayName(current);
    m_terminal->setText(title);
    m_terminal->setAccessibleName(tr_("Terminal externa: %1").arg(title));
    QMenu* menu = m_terminal->menu();
    menu->clear();
    const QString system = ExternalTerminal::system();
    for (const QString& choice : ExternalTerminal::choices()) {
        QString text = ExternalTerminal::displayName(choice);
        // A single ampersand in a menu text marks a shortcut letter; doubled, it is shown as a
        // character. "A & B" is passed as "A && B" and reads "A & B".
        QAction* a = menu->addAction(text.replace(u'&', u"&&"_s));
        a->setCheckable(true);
        a->setChecked(choice == current);
        a->setData(choice);
        connect(a, &QAction::triggered, this, [this, choice, system] {
            // The desktop's default is stored as "": it follows the desktop.
            saved(Settings::shared().setText(SettingKey::externalTerminalPath, choice == system ? QString() : choice));
        });
    }
    menu->addSeparator();
    QAction* other = menu->addAction(tr_("Otra aplicación…"));
    connect(other, &QAction::triggered, this, [this] {
        QPointer<SettingsView> self(this);
        Prompter::openFile(
            window(), tr_("Elige la terminal"), tr_("Elegir"), {}, [self](const std::optional<QString>& path) {
                // Unlike the folder choice, this one is dropped when the view is gone, because a
                // refused file needs the view's window for its message.
                if (!path || !self)
                    return;
                const QFileInfo info(*path);
                // A folder, a missing file or one without execute permission is refused here, so
                // the stored terminal stays as it was.
                if (!info.isFile() || !info.isExecutable()) {
                    Prompter::ask(self->window(), tr_("«%1» no es un programa.").arg(info.fileName()),
                                  tr_("Elige el archivo ejecutable de la terminal."), {tr_("OK")}, [](int) {});
                    return;
                }
                // Stored as an absolute path, which does not depend on the working directory of a
                // later run.
                self->saved(Settings::shared().setText(SettingKey::externalTerminalPath, info.absoluteFilePath()));
            });
    });
}

QWidget* SettingsView::appearance()
{
    QGroupBox* box = section(tr_("Apariencia"), this);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(new QLabel(tr_("Tema"), box));
    row->addSpacing(12);
    m_appearance = new QButtonGroup(box);
    const QString current = Settings::shared().appearance();
    // The entries stand in the order of appearanceValues(), as the loop index links the two. The
    // labels are passed through tr_ when the buttons are made.
    const struct
    {
        const char* label;
        const char* symbol;
    } options[] = {{"Sistema", "circle.lefthalf.filled"}, {"Claro", "sun.max"}, {"Oscuro", "moon"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(box);
        b->setText(tr_(options[i].label));
        b->setIcon(Symbols::icon(QString::fromLatin1(options[i].symbol)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setCheckable(true);
        b->setAccessibleName(tr_(options[i].label));
        // A stored value that is none of the three leaves all the buttons unchecked until one is
        // clicked.
        b->setChecked(appearanceValues().at(i) == current);
        Labels::segment(b);
        m_appearance->addButton(b, i);
        row->addWidget(b);
    }
    row->addStretch(1);
    // idClicked reports clicks by the user and not setChecked, so the initial state above writes
    // nothing.
    connect(m_appearance, &QButtonGroup::idClicked, this, [this](int id) {
        // An id outside the list falls back to "system" instead of reading past the end.
        const QString value = appearanceValues().value(id, u"system"_s);
        saved(Settings::shared().setText(SettingKey::appearance, value));
        // Applied whether or not the write succeeded: the theme changes for this run, and the line
        // at the top tells of a failed write.
        AppearanceMode::apply(value);
    });
    layout->addLayout(row);
    layout->addWidget(Labels::caption(tr_("«Sistema» sigue el modo claro u oscuro de tu equipo."), box));
    return box;
}

QWidget* SettingsView::editor()
{
    QGroupBox* box = section(tr_("Editor"), this);
    auto* layout = new QVBoxLayout(box);
    m_sidebar = toggle(tr_("Ocultar la barra lateral al abrir el editor"), box);
    // Read once while the section is built; the constructor's handler does not follow this key.
    m_sidebar->setChecked(Settings::shared().autoHideSidebarWithEditor());
    connect(m_sidebar, &QCheckBox::toggled, this,
            [this](bool on) { saved(Settings::shared().setBool(SettingKey::autoHideSidebarWithEditor, on)); });
    layout->addWidget(m_sidebar);
    layout->addWidget(Labels::caption(tr_("Puedes volver a mostrarla en cualquier momento con el botón de la barra "
                                          "lateral, arriba a la izquierda."),
                                      box));
    return box;
}

QWidget* SettingsView::backup()
{
    QGroupBox* box = section(tr_("Respaldo"), this);
    auto* layout = new QVBoxLayout(box);
    m_backup = toggle(tr_("Respaldo automático cada 30 minutos, aunque la app esté cerrada"), box);
    // Set before the connection, as for the login switch, so showing the present state does not
    // start a service change.
    m_backup->setChecked(BackgroundBackup::enabled());
    connect(m_backup, &QCheckBox::toggled, this, &SettingsView::changeBackup);
    layout->addWidget(m_backup);
    m_backupReason = reasonLine(box);
    layout->addWidget(m_backupReason);

    const QString keepText =
        tr_("Evitar que Claude Code borre sesiones antiguas (por defecto las borra a los 30 días)");
    // The accessible name is taken from the unbroken text here; the line break put in below
    // affects just what is shown.
    m_keep = toggle(keepText, box);
    // Too long for one line of the form: broken before the parenthesis.
    m_keep->setText(QString(keepText).replace(u" ("_s, u"\n("_s));
    // A one-way switch: when sessions are already kept it starts checked and disabled, and this
    // form offers no way back.
    const bool keeps = ClaudeSettings::keepsForever();
    m_keep->setChecked(keeps);
    m_keep->setEnabled(!keeps);
    connect(m_keep, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        // Switched on only; a file that could not be written turns it off again.
        const bool kept = ClaudeSettings::keepForever();
        // Unchecking after a failure would otherwise run this handler again with `on` false.
        const QSignalBlocker b(m_keep);
        m_keep->setChecked(kept);
        // Success leaves the box checked and locked; failure leaves it clear and enabled for
        // another try.
        m_keep->setEnabled(!kept);
    });
    layout->addWidget(m_keep);

    auto* open = new QPushButton(Symbols::icon(u"folder"_s), tr_("Abrir carpeta del archivo"), box);
    connect(open, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl::fromLocalFile(Paths::archive())); });
    layout->addWidget(open, 0, Qt::AlignLeft);
    return box;
}

QWidget* SettingsView::fileManager()
{
    QGroupBox* box = section(tr_("Gestor de archivos"), this);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(Labels::caption(
        tr_("Con la entrada del gestor de archivos puedes crear una sesión en cualquier carpeta: clic derecho → "
            "«Nueva sesión de Quorvantel AI aquí». En otros gestores, usa «Abrir con» → Quorvantel AI Pro."),
        box));
    auto* rows = new QFormLayout;
    // Created empty; refresh() writes whether the entry is installed and keeps it current when the
    // window is activated again.
    m_fileManager = Labels::secondary(QString(), box);
    rows->addRow(tr_("Entrada del gestor de archivos"), m_fileManager);
    layout->addLayout(rows);
    return box;
}

QWidget* SettingsView::about()
{
    QGroupBox* box = section(tr_("Acerca de"), this);
    auto* layout = new QVBoxLayout(box);
    auto* rows = new QFormLayout;
    QLabel* version = Labels::secondary(Licenses::versionText(), box);
    // Selectable, so the version can be copied, for example into a report.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addRow(tr_("Versión"), version);
    layout->addLayout(rows);

    m_licenses = new QPushButton(tr_("Licencias de código abierto…"), box);
    // The top-level window is the parent, so the sheet belongs to the whole settings window and
    // not to this section.
    connect(m_licenses, &QPushButton::clicked, this, [this] { LicensesView::present(window()); });
    layout->addWidget(m_licenses, 0, Qt::AlignLeft);

    // Without a privacy page the button is not created at all.
    if (const auto privacy = BuildSettings::privacyPage()) {
        auto* link = new QPushButton(tr_("Política de privacidad"), box);
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        QPalette p = link->palette();
        p.setColor(QPalette::ButtonText, p.color(QPalette::Link));
        link->setPalette(p);
        // The URL is copied into the handler because `privacy` ends with this block.
        connect(link, &QPushButton::clicked, this, [url = *privacy] { QDesktopServices::openUrl(url); });
        layout->addWidget(link, 0, Qt::AlignLeft);
    }

    m_removeExamples = new QPushButton(tr_("Borrar las sesiones de ejemplo"), box);
    m_removeExamples->setAccessibleName(tr_("Borrar las sesiones de ejemplo"));
    connect(m_removeExamples, &QPushButton::clicked, this, [this] {
        // The files go first, so that the rescan and the check in refresh() both see the archive
        // without them.
        DemoData::remove();
        // A rescan running now may have listed the examples already; the
        // refresh then follows it instead of being dropped.
        m_store.refreshWhenIdle();
        refresh();
    });
    layout->addWidget(m_removeExamples, 0, Qt::AlignLeft);
    layout->addWidget(Labels::caption(Licenses::affiliationNotice(), box));
    return box;
}

// A change that could not be written still counts until the program ends;
// the line at the top says so until a later change is written.
void SettingsView::saved(bool written)
{
    m_saveProblem->setVisible(!written);
}

// ---- services on a worker ----

// The switch waits, disabled, while `apply` runs on the pool, then shows
// what the service now is and why.
template <typename Apply>
void applyService(SettingsView* view, QCheckBox* box, QLabel* reason, Apply apply)
{
    // Disabled until the answer arrives, so a second click cannot start another change of the same
    // service meanwhile.
    box->setEnabled(false);
    // `apply` runs off the GUI thread and must not touch widgets; it captures just the wanted
    // state. The answer does touch them, so it is delivered with the view as its context.
    Futures::whenDone(QtConcurrent::run(std::move(apply)), view,
                      [view, box, reason](const BackgroundBackup::State& state) {
                          // The state reached can differ from the one clicked. If switching on is
                          // refused, state.on is false and the box goes back to unchecked;
                          // unblocked, that would start a second change.
                          const QSignalBlocker b(box);
                          box->setChecked(state.on);
                          box->setEnabled(true);
                          showReason(reason, state.reason);
                          // Emitted last, so a listener finds the switch and its reason already up
                          // to date.
                          Q_EMIT view->serviceChanged();
                      });
}

// The box has already flipped by the time this runs; the answer confirms or reverts it. `on` is
// captured by value, since the work outlives this call.
void SettingsView::changeLogin(bool on)
{
    applyService(this, m_login, m_loginReason, [on] { return BackgroundBackup::applyOpenAtLogin(on); });
}

// Uses its own box and reason line, so a backup change and a login change can be under way
// together without mixing their answers.
void SettingsView::changeBackup(bool on)
{
    applyService(this, m_backup, m_backupReason, [on] { return BackgroundBackup::applyEnabled(on); });
}
