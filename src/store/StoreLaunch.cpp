// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Store.h"

#include <QFileInfo>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Futures.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "catalogue/Backup.h"
#include "catalogue/Paths.h"
#include "catalogue/ShellCommands.h"
#include "launch/ForgottenFolders.h"
#include "launch/Models.h"
#include "launch/PendingReopen.h"
#include "launch/PendingSession.h"
#include "launch/ProjectContext.h"
#include "launch/SessionCreation.h"
#include "smart/SmartRunner.h"
#include "smart/SmartSession.h"
#include "terminals/PaneLayout.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "usage/UsageParser.h"
#include "window/WindowModel.h"
#include "usage/ClaudeLimits.h"

namespace {

// How much of a session's summary the other tool is handed, in characters.
constexpr qsizetype kHandOffLength = 12000;
// ...and at most in UTF-8 bytes, once quoted for the shell.
constexpr qsizetype kHandOffBytes = 96 * 1024;

QString newConversationId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

bool isExample(const SessionInfo& session)
{
    return session.id.startsWith(QLatin1String("demo"));
}

// A model id as it may stand inside a bracketed paste: without control
// characters, so no id (the Codex catalogue is read from a file of the
// tool's) can end the paste early or press a key.
QByteArray pastable(const QString& model)
{
    QString out;
    out.reserve(model.size());
    for (const QChar c : model) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0))
            out += c;
    }
    return out.toUtf8();
}

} // namespace

QStringList Store::launchExclusions(Source tool, const QString& cwd) const
{
    QStringList ids;
    for (const SessionInfo& s : sessions()) {
        if (s.source == tool && s.cwd == cwd)
            ids << s.id;
    }
    return ids;
}

// ---- session creation ----

void Store::createSession(const QString& name, const std::optional<QString>& folder, Source source,
                          const QString& model, bool versioning, std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    if (!canOpenTerminal()) {
        finish();
        return;
    }
    const SessionCreation::Plan plan = SessionCreation::plan(name, folder, source, model);
    // The folder and git (up to git's own time limit) off the GUI thread;
    // the terminal starts only after both.
    m_launches->preparing(plan.folder);
    Futures::whenDone(QtConcurrent::run([path = plan.folder, versioning] {
                          return SessionCreation::prepareFolder(path, versioning);
                      }),
                      this, [this, plan, name, versioning, finish](const Result<void>& prepared) {
                          m_launches->done(plan.folder);
                          if (!prepared) {
                              postWarning(prepared.error());
                              finish();
                              return;
                          }
                          if (versioning)
                              SessionCreation::remember(plan.folder);
                          // The window may have filled up meanwhile.
                          if (!canOpenTerminal()) {
                              finish();
                              return;
                          }
                          TerminalSession* terminal = SessionCreation::startTerminal(plan, name, this);
                          adopt(terminal);
                          active()->workspace()->add(terminal);
                          auto* pending = new PendingSession(plan.record, this);
                          pending->setTerminal(terminal);
                          addPending(pending);
                          setSelectRequest(plan.record.id);
                          finish();
                      });
}

void Store::createSmartSession(const QString& name, const QString& folder, SmartMode mode, const Engine& complex,
                               const Engine& simple, bool versioning, std::function<void()> done)
{
    m_launches->preparing(folder);
    Futures::whenDone(
        QtConcurrent::run([folder, versioning] { return SessionCreation::prepareFolder(folder, versioning); }), this,
        [this, name, folder, mode, complex, simple, versioning, done](const Result<void>& prepared) {
            m_launches->done(folder);
            if (!prepared) {
                postWarning(prepared.error());
            } else {
                SmartSession session;
                session.name = name;
                session.cwd = folder;
                session.mode = mode;
                session.complex = complex;
                session.simple = simple;
                session.autoVersion = versioning;
                auto* runner = new SmartRunner(session, this);
                if (!runner->save())
                    postWarning(tr_("No se pudo guardar la sesión «%1»: no estará en la lista al volver a abrir "
                                    "Quorvantel.")
                                    .arg(name));
                addSmart(runner);
                setSelectRequest(session.listId());
            }
            if (done)
                done();
        });
}

// ---- reopening and forgetting pending launches ----

void Store::reopenPending(PendingSession* pending, std::function<void()> done)
{
    const auto finish = [done] {
        if (done)
            done();
    };
    // A launch that left the list meanwhile has nothing left to reopen.
    if (!pending || !m_launches->contains(pending)) {
        finish();
        return;
    }
    // The new terminal takes the old one's tab and pane in the window that
    // shows it, so it needs a free slot only when no window shows one.
    if (TerminalSession* old = pending->terminal(); !(old && owner(old)) && !canOpenTerminal()) {
        finish();
        return;
    }
    // The plan may build the context request, which runs git: on the pool.
    const LaunchRecord asked = pending->record();
    const bool codexListed = hasSavedCodexSession(asked.cwd);
    const QPointer<PendingSession> launch(pending);
    Futures::whenDone(QtConcurrent::run([asked, codexListed] { return PendingReopen::plan(asked, codexListed); }), this,
                      [this, launch, finish](const PendingReopen::Plan& plan) {
                          // Everything is looked at again: the list, the terminal and the
                          // windows may have changed meanwhile.
                          if (!launch || !m_launches->contains(launch.data())) {
                              finish();
                              return;
                          }
                          PendingSession* pending = launch.data();
                          TerminalSession* old = pending->terminal();
                          WindowModel* w = old ? owner(old) : nullptr;
                          if (!w && !canOpenTerminal()) {
                              finish();
                              return;
                          }
                          if (plan.renewed) {
                              pending->setRecord(*plan.renewed);
                              savePending();
                          }
                          const LaunchRecord& record = pending->record();
                          auto* now = new TerminalSession(record.name, this);
                          adopt(now);
                          now->setName(record.name);
                          now->start(record.cwd, plan.command, ClaudeLimits::commandFor(record.cwd, plan.command));
                          if (old) {
                              m_registry->replace(old, now);
                              if (w && w != active() && m_platform.raiseWindow)
                                  m_platform.raiseWindow(w);
                          } else {
                              active()->workspace()->add(now);
                          }
                          pending->setTerminal(now);
                          m_launches->announce();
                          finish();
                      });
}

void Store::forgetPending(PendingSession* pending)
{
    if (!pending || !m_launches->contains(pending))
        return;
    const QString id = pending->id();
    const QString cwd = pending->record().cwd;
    if (TerminalSession* t = pending->terminal())
        close(t);
    removePending(id);
    // Orphan recovery would bring a folder of the default base folder back
    // at the next rescan.
    if (QFileInfo(cwd).path() == Paths::home() + QLatin1String("/quorvantel")) {
        QStringList forgotten = ForgottenFolders::load();
        if (!forgotten.contains(cwd)) {
            forgotten << cwd;
            if (const Result<void> saved = ForgottenFolders::save(forgotten); !saved)
                postWarning(saved.error());
        }
    }
}

void Store::recoverContext(PendingSession* pending)
{
    if (!pending || !m_launches->contains(pending) || !pending->terminal())
        return;
    const auto refuse = [this] {
        postWarning(tr_("No se escribió nada: en la terminal no hay ninguna IA en marcha y la petición se ejecutaría "
                        "como órdenes. Abre la herramienta de nuevo y vuelve a pulsar «Recuperar contexto»."));
    };
    TerminalSession* terminal = pending->terminal();
    if (!terminal->busy()) {
        refuse();
        return;
    }
    const QPointer<PendingSession> launch(pending);
    const QPointer<TerminalSession> target(terminal);
    Futures::whenDone(QtConcurrent::run([cwd = pending->record().cwd] { return ProjectContext::prompt(cwd); }), this,
                      [this, launch, target, refuse](const QString& prompt) {
                          // Checked again: the tool may have ended while git ran.
                          if (!launch || !target || launch->terminal() != target
                              || !m_launches->contains(launch.data()))
                              return;
                          if (!target->busy()) {
                              refuse();
                              return;
                          }
                          target->type(prompt, true);
                      });
}

// ---- model switching ----

void Store::chooseModel(const SessionInfo& session, const QString& model)
{
    if (session.source == Source::chatgpt)
        return;
    const QString name = Models::displayName(model, session.source);
    TerminalSession* before = terminals().value(session.id);
    if (before && before->busy()) {
        if (session.source == Source::claude) {
            // Claude Code switches models itself; the command waits for the
            // user's Return.
            openTerminal(session, false, false, QString());
            TerminalSession* t = terminals().value(session.id);
            if (!t)
                return;
            t->sendBytes(QByteArray("\x1b[200~/model ") + pastable(model) + QByteArray("\x1b[201~"));
            setChosenModel(session.id, model);
            m_notices->postConfirmation(
                tr_("Escribí «/model» en la terminal. Pulsa Enter para cambiar a %1.").arg(name));
            return;
        }
        // Codex only takes another model when it starts; without a way to
        // ask, the answer is no. The answer comes later: by then the
        // terminal asked about must still be the session's own.
        if (!m_platform.ask)
            return;
        QPointer<Store> self(this);
        QPointer<TerminalSession> asked(before);
        m_platform.ask(
            tr_("¿Reiniciar la sesión con %1?").arg(name),
            tr_("Codex cambia de modelo al volver a abrirse. La conversación se conserva; lo que esté haciendo ahora "
                "se detiene."),
            {tr_("Reiniciar"), tr_("Cancelar")}, [self, asked, session, model](int answer) {
                if (answer != 0 || !self || !asked || self->terminals().value(session.id) != asked)
                    return;
                self->switchModel(session, model, asked);
            });
        return;
    }
    switchModel(session, model, before);
}

void Store::switchModel(const SessionInfo& session, const QString& model, TerminalSession* before)
{
    // Kept only when a terminal now runs with it: a refused or failed
    // opening leaves the earlier choice.
    QPointer<TerminalSession> was(before);
    openTerminal(session, before != nullptr, false, model, nullptr, [this, session, model, was] {
        TerminalSession* after = terminals().value(session.id);
        if (after && after != was.data())
            setChosenModel(session.id, model);
    });
}

// ---- parallel duplicates and the other tool ----

void Store::openParallel(const SessionInfo& session, const QString& model)
{
    if (session.source == Source::chatgpt)
        return;
    const QString newId = newConversationId();
    const bool codex = session.source == Source::codex;
    const std::optional<QString> fork =
        isExample(session) ? std::nullopt : ShellCommands::fork(codex, session.id, newId, model);
    if (!fork) {
        postWarning(tr_("Esta sesión no se puede duplicar: es de ejemplo o su identificador no es válido."));
        return;
    }
    TerminalWorkspace* ws = active()->workspace();
    TerminalSession* own = terminals().value(session.id);
    const bool ownHere = own && owner(own) == active();
    if (ws->tabs().size() + (own ? 1 : 2) > 4) {
        postWarning(tr_("No caben las dos terminales: solo se permiten 4 por ventana. Cierra alguna e inténtalo de "
                        "nuevo."));
        return;
    }
    // A failed restore is no reason not to fork.
    if (!session.inOrigin)
        (void)Backup::restore(session);
    // The session's own terminal beside the focused pane; one running
    // in another window stays there. The file is back already.
    if (!own)
        placeTerminal(session, false, false, QString(), nullptr);
    if (ownHere || !own) {
        if (TerminalSession* t = terminals().value(session.id)) {
            if (ws->tabs().contains(t)) {
                const QUuid uid = t->uid();
                ws->changeLayout([uid](PaneLayout& layout) { layout.showInSplit(uid); });
            } else {
                ws->addInSplit(t);
            }
        }
    }
    const QString name = sessionTitle(session) + QLatin1Char(' ') + tr_("(en paralelo)");
    const QString folder = workDir(session);
    auto* copy = new TerminalSession(newId, this);
    adopt(copy);
    copy->setName(name);
    copy->start(folder, *fork, ClaudeLimits::commandFor(folder, *fork));
    ws->addInSplit(copy);
    LaunchRecord record;
    record.name = name;
    record.cwd = folder;
    record.source = session.source;
    record.started = QDateTime::currentDateTimeUtc();
    if (!codex)
        record.claudeSessionId = newId;
    record.forkOf = session.id;
    record.model = model.isEmpty() ? UsageParser::lastModel(url(session), session.source) : std::optional(model);
    QStringList excluded = launchExclusions(session.source, session.cwd);
    // The copy must never be taken for the conversation it copies, also
    // when that one is not (or no longer) listed.
    if (!excluded.contains(session.id))
        excluded << session.id;
    record.excluded = excluded;
    track(record, copy);
    setTab(session.id, DetailTab::terminal);
}

void Store::openWithOtherAI(const SessionInfo& session, Source target)
{
    if (target == Source::chatgpt)
        return;
    if (!canOpenTerminal())
        return;
    const bool toClaude = target == Source::claude;
    const QString name = sessionTitle(session) + QLatin1String(" (")
                         + (toClaude ? QLatin1String("Claude") : QLatin1String("Codex")) + QLatin1Char(')');
    QString command = toClaude ? QStringLiteral("claude") : QStringLiteral("codex");
    std::optional<QString> newId;
    if (toClaude) {
        newId = newConversationId();
        command += QLatin1String(" --session-id ") + *newId;
    }
    // Cut at a character boundary; a NUL would end the shell's command
    // line inside the quotes.
    QString summary = Text::graphemePrefix(contextSummary(session), kHandOffLength);
    summary.remove(QChar(0));
    // The whole command line is one argument of the shell, which the kernel
    // refuses beyond 128 KiB: characters of many bytes each (long emoji
    // sequences) are cut further, so the tool still starts.
    while (ShellCommands::quote(summary).toUtf8().size() > kHandOffBytes)
        summary = Text::graphemePrefix(summary, Text::graphemeCount(summary) * 9 / 10);
    const QString handOff =
        summary + QLatin1String("\n\n")
        + tr_("Este es el contexto de una conversación anterior con otra IA. Léelo, no cambies nada todavía y "
              "espera mis instrucciones.");
    command += QLatin1Char(' ') + ShellCommands::quote(handOff);
    const QString folder = workDir(session);
    auto* terminal = new TerminalSession(name, this);
    adopt(terminal);
    terminal->setName(name);
    terminal->start(folder, command, ClaudeLimits::commandFor(folder, command));
    active()->workspace()->addInSplit(terminal);
    LaunchRecord record;
    record.name = name;
    record.cwd = folder;
    record.source = target;
    record.started = QDateTime::currentDateTimeUtc();
    record.claudeSessionId = newId;
    record.excluded = launchExclusions(target, session.cwd);
    track(record, terminal);
    setTab(session.id, DetailTab::terminal);
}
