// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Store.h"

#include <QDir>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

#include "base/Futures.h"
#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Logging.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"
#include "catalogue/ShellCommands.h"
#include "launch/PendingSession.h"
#include "smart/SmartRunner.h"
#include "smart/SmartSession.h"
#include "terminals/ExternalTerminal.h"
#include "terminals/PaneLayout.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"
#include "usage/ClaudeLimits.h"

namespace {

// Where imported ChatGPT conversations live on the web; the id follows.
constexpr auto kChatGPTConversations = "https://chatgpt.com/c/";

// The example sessions carry ids of this prefix; they have no tool log to
// resume.
bool isExample(const SessionInfo& session)
{
    return session.id.startsWith(QLatin1String("demo"));
}

std::optional<QString> resumeCommandOf(const SessionInfo& session)
{
    return ShellCommands::resume(session.source == Source::codex, session.id);
}

bool cannotResume(const SessionInfo& session)
{
    return isExample(session) || !resumeCommandOf(session);
}

} // namespace

QString Store::sessionTitle(const SessionInfo& session) const
{
    const QString name = orgFor(session.id).name;
    return name.isEmpty() ? session.displayTitle() : name;
}

QString Store::url(const SessionInfo& session) const
{
    if (session.inOrigin) {
        if (const std::optional<QString> root = originRoot(session.source))
            return *root + QLatin1Char('/') + session.relPath;
    }
    switch (session.source) {
    case Source::claude:
        return Paths::archive() + QLatin1Char('/') + session.relPath;
    case Source::codex:
        return Paths::archive() + QLatin1String("/codex/sessions/") + session.relPath;
    case Source::chatgpt:
        return Paths::archive() + QLatin1String("/chatgpt/") + session.relPath;
    }
    return Paths::archive() + QLatin1Char('/') + session.relPath;
}

QString Store::workDir(const SessionInfo& session) const
{
    if (!session.cwd.isEmpty() && QFileInfo::exists(session.cwd))
        return session.cwd;
    return Paths::home();
}

bool Store::hasTerminal(const QString& sessionId) const
{
    return m_registry->hasTerminal(sessionId);
}

bool Store::terminalRunning(const QString& sessionId) const
{
    return m_registry->terminalRunning(sessionId);
}

bool Store::terminalTabActive(const std::optional<QString>& selection) const
{
    if (!selection)
        return false;
    for (const PendingSession* p : pending()) {
        if (p->id() == *selection)
            return true;
    }
    const auto tab = m_tabs.constFind(*selection);
    if (tab != m_tabs.cend())
        return *tab == DetailTab::terminal;
    return hasTerminal(*selection);
}

SmartRunner* Store::smartRunner(const std::optional<QString>& selection) const
{
    if (!selection)
        return nullptr;
    for (SmartRunner* r : m_smart) {
        if (QLatin1String("smart:") + r->session().id == *selection)
            return r;
    }
    return nullptr;
}

std::optional<QUrl> Store::chatGPTURL(const SessionInfo& session)
{
    // Anchored on the whole text: "$" alone would also let a final line
    // feed through.
    static const QRegularExpression kId(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]{0,127}")));
    if (!kId.match(session.id).hasMatch() || isExample(session))
        return std::nullopt;
    return QUrl(QLatin1String(kChatGPTConversations) + session.id);
}

void Store::unsafeSession(const SessionInfo& session)
{
    if (isExample(session))
        postNotice(tr_("Esta es una sesión de ejemplo: no se puede reanudar. Crea una sesión nueva para probar "
                       "Claude o Codex."));
    else
        postNotice(tr_("Esta sesión tiene un identificador no válido y no se puede reanudar desde aquí."));
}

void Store::openChatGPT(const SessionInfo& session)
{
    const std::optional<QUrl> address = chatGPTURL(session);
    if (!address) {
        unsafeSession(session);
        return;
    }
    // A browser that could not be reached is said, not taken for an opened
    // conversation.
    if (!m_platform.openUrl || !m_platform.openUrl(*address)) {
        postWarning(tr_("No se pudo abrir la conversación en el navegador: %1").arg(address->toString()));
        return;
    }
    markActive(session);
}

void Store::openTerminal(const SessionInfo& session, bool restart, bool split, const QString& model,
                         TerminalSession* replacing, std::function<void()> placed)
{
    if (cannotResume(session)) {
        unsafeSession(session);
        return;
    }
    if (session.inOrigin) {
        placeTerminal(session, restart, split, model, replacing);
        if (placed)
            placed();
        return;
    }
    // The archive copy goes back into the tool's folder first; it may be
    // hundreds of megabytes, so it is copied on the pool and the terminal
    // starts when it is there. A second request meanwhile waits for the
    // terminal that is coming instead of starting another.
    if (m_restoring.contains(session.id))
        return;
    m_restoring.insert(session.id);
    QPointer<Store> self(this);
    QPointer<TerminalSession> target(replacing);
    const bool replaces = replacing != nullptr;
    // A failed restore is left for the tool to meet.
    Futures::whenDone(QtConcurrent::run(&m_fileWork, [session] { return Backup::restore(session).ok(); }), this,
                      [self, session, restart, split, model, target, replaces, placed = std::move(placed)](bool) {
                          if (!self)
                              return;
                          self->m_restoring.remove(session.id);
                          // The terminal to replace went away meanwhile: nothing to do.
                          if (replaces && !target)
                              return;
                          self->placeTerminal(session, restart, split, model, target);
                          if (placed)
                              placed();
                      });
}

void Store::placeTerminal(const SessionInfo& session, bool restart, bool split, const QString& model,
                          TerminalSession* replacing)
{
    QString command = *resumeCommandOf(session);
    if (!model.isEmpty()) {
        command += session.source == Source::codex ? QLatin1String(" -m ") : QLatin1String(" --model ");
        command += ShellCommands::quote(model);
    }
    // A terminal that is only shown.
    TerminalSession* existing = terminals().value(session.id);
    if (existing && !restart) {
        WindowModel* w = owner(existing);
        if (w && w != active()) {
            w->workspace()->show(existing);
            if (m_platform.raiseWindow)
                m_platform.raiseWindow(w);
        } else {
            active()->workspace()->show(existing);
        }
        existing->askForKeyboard();
        setTab(session.id, DetailTab::terminal);
        markActive(session);
        return;
    }
    // Only a further terminal counts against the window's four.
    if (!existing && !replacing && !canOpenTerminal())
        return;
    auto* now = new TerminalSession(session.id, this);
    adopt(now);
    now->setName(sessionTitle(session));
    now->start(workDir(session), command, ClaudeLimits::commandFor(workDir(session), command));
    if (existing) {
        // Whatever held the old terminal (a pending launch) holds the new one.
        replaceHeld(existing, now);
        existing->stop();
        WindowModel* w = owner(existing);
        (w ? w : active())->workspace()->replace(existing, now);
        existing->deleteLater();
    } else if (replacing) {
        replacing->stop();
        active()->workspace()->replace(replacing, now);
        // Stopped and out of the window: nothing is left to show it. Holders
        // that still name it let go of it when it is destroyed.
        if (replacing->parent() == this)
            replacing->deleteLater();
    } else if (split) {
        active()->workspace()->addInSplit(now);
    } else {
        active()->workspace()->add(now);
    }
    m_registry->hold(session.id, now);
    setTab(session.id, DetailTab::terminal);
    markActive(session);
}

void Store::resume(const SessionInfo& session)
{
    if (session.source == Source::chatgpt) {
        openChatGPT(session);
        return;
    }
    const TerminalSession* existing = terminals().value(session.id);
    openTerminal(session, existing && !existing->busy(), false, QString());
}

void Store::resumeHere(const SessionInfo& session)
{
    if (session.source == Source::chatgpt) {
        openChatGPT(session);
        return;
    }
    if (cannotResume(session)) {
        unsafeSession(session);
        return;
    }
    TerminalSession* own = terminals().value(session.id);
    TerminalSession* target = own ? own : active()->workspace()->focused();
    if (!target) {
        openTerminal(session, false, false, QString());
        return;
    }
    // A running program is only stopped when the user agrees; without a
    // way to ask, the answer is no. The answer comes later: by then the
    // target must still be in a window and the session's own unchanged.
    if (target->busy()) {
        if (!m_platform.ask)
            return;
        QPointer<Store> self(this);
        QPointer<TerminalSession> asked(target);
        QPointer<TerminalSession> ownThen(own);
        const bool hadOwn = own != nullptr;
        m_platform.ask(
            tr_("¿Cerrar lo que está corriendo e iniciar la sesión?"),
            tr_("En esa terminal hay una IA o un programa activo. Se detendrá; las conversaciones guardadas se "
                "pueden reanudar después."),
            {tr_("Cerrar e iniciar"), tr_("Cancelar")}, [self, asked, ownThen, hadOwn, session](int answer) {
                if (answer != 0 || !self || !asked || (hadOwn && !ownThen) || !self->owner(asked))
                    return;
                if (self->terminals().value(session.id) != ownThen.data())
                    return;
                self->resumeInto(session, asked, ownThen);
            });
        return;
    }
    resumeInto(session, target, own);
}

void Store::resumeInto(const SessionInfo& session, TerminalSession* target, TerminalSession* own)
{
    if (target == own) {
        QPointer<TerminalSession> before(target);
        openTerminal(session, true, false, QString(), nullptr, [this, session, before] {
            TerminalSession* now = terminals().value(session.id);
            WindowModel* w = owner(now);
            if (w && w != active() && now != before.data() && m_platform.raiseWindow)
                m_platform.raiseWindow(w);
        });
        return;
    }
    // The target stops serving whatever it served before.
    if (replaceHeld(target, nullptr))
        Q_EMIT terminalsChanged();
    openTerminal(session, false, false, QString(), target);
}

void Store::openInSplit(const SessionInfo& session)
{
    if (session.source == Source::chatgpt)
        return;
    if (TerminalSession* existing = terminals().value(session.id)) {
        WindowModel* w = owner(existing);
        if (w && w != active()) {
            w->workspace()->show(existing);
            if (m_platform.raiseWindow)
                m_platform.raiseWindow(w);
        } else {
            TerminalWorkspace* ws = active()->workspace();
            if (ws->tabs().contains(existing)) {
                const QUuid uid = existing->uid();
                ws->changeLayout([uid](PaneLayout& layout) { layout.showInSplit(uid); });
            } else {
                ws->addInSplit(existing);
            }
        }
        existing->askForKeyboard();
        setTab(session.id, DetailTab::terminal);
        return;
    }
    openTerminal(session, false, true, QString());
}

void Store::resumeExternal(const SessionInfo& session)
{
    if (cannotResume(session)) {
        unsafeSession(session);
        return;
    }
    if (session.inOrigin) {
        writeResumeScript(session);
        return;
    }
    // The archive copy goes back first, on the pool; the script opens when
    // it is there.
    QPointer<Store> self(this);
    Futures::whenDone(QtConcurrent::run(&m_fileWork, [session] { return Backup::restore(session).ok(); }), this,
                      [self, session](bool) {
                          if (self)
                              self->writeResumeScript(session);
                      });
}

void Store::writeResumeScript(const SessionInfo& session)
{
    // The script runs in the user's login shell, the one the embedded
    // terminals start.
    const QString shell = TerminalSession::launchFor(std::nullopt, TerminalSession::toolEnvironment()).shell;
    const QString message = QStringLiteral("▶ ") + tr_("Reanudando") + QLatin1String(": ") + sessionTitle(session);
    const QStringList lines = {
        QLatin1String("#!") + shell + QLatin1String(" -l"),
        QLatin1String("cd ") + ShellCommands::quote(workDir(session)),
        QLatin1String("printf '%s\\n' ") + ShellCommands::quote(message),
        QLatin1String("exec ") + *resumeCommandOf(session),
    };
    // Errors are only logged: the external terminal then says what it could
    // not open.
    const QString path = QDir::tempPath() + QLatin1String("/reanudar-")
                         + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QLatin1String(".command");
    FileIO::SaveOptions options;
    options.makeParents = false;
    if (const Result<void> saved = FileIO::saveAtomically(path, lines.join(QLatin1Char('\n')).toUtf8(), options);
        !saved)
        qCWarning(lcStore) << saved.error();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
    ExternalTerminal::open(path);
    markActive(session);
}

QString Store::resumeCommand(const SessionInfo& session) const
{
    if (session.source == Source::chatgpt) {
        const std::optional<QUrl> address = chatGPTURL(session);
        return address ? address->toString() : QString();
    }
    if (cannotResume(session))
        return QString();
    const QString folder = session.cwd.isEmpty() ? Paths::home() : session.cwd;
    return QLatin1String("cd ") + ShellCommands::quote(folder) + QLatin1String(" && ") + *resumeCommandOf(session);
}
