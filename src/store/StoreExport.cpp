// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Store.h"

#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QLocale>

#include "base/Futures.h"
#include "base/FileIO.h"
#include "base/L10n.h"
#include "catalogue/Scanner.h"
#include "launch/PendingSession.h"
#include "terminals/TerminalSession.h"
#include "terminals/TerminalWorkspace.h"
#include "window/WindowModel.h"

namespace {

// A date as the user's locale abbreviates it ("2 ene 2026, 11:00" in
// Spanish), in local time.
QString shortDate(const QDateTime& date)
{
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QLatin1String(", ")
           + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace

QString Store::contextSummary(const SessionInfo& session) const
{
    const Org o = orgFor(session.id);
    QString out;
    const auto line = [&out](const QString& text) {
        out += text;
        out += QLatin1Char('\n');
    };
    line(QLatin1String("# ") + tr_("Contexto de la sesión anterior: %1").arg(sessionTitle(session)));
    line(QString());
    line(QLatin1String("- ") + tr_("Herramienta: %1").arg(sourceToolName(session.source)));
    if (!session.cwd.isEmpty())
        line(QLatin1String("- ") + tr_("Carpeta: %1").arg(session.cwd));
    line(QLatin1String("- ") + tr_("ID de sesión: %1").arg(session.id));
    if (session.start && session.end)
        line(QLatin1String("- ") + tr_("Fechas: %1 → %2").arg(shortDate(*session.start), shortDate(*session.end)));
    line(QLatin1String("- ") + tr_("Estado: %1").arg(statusLabel(effectiveStatus(session))));
    if (!o.tags.isEmpty())
        line(QLatin1String("- ") + tr_("Etiquetas: %1").arg(o.tags.join(QLatin1String(", "))));
    if (!o.nextStep.isEmpty()) {
        line(QString());
        line(QLatin1String("## ") + tr_("Siguiente paso"));
        line(o.nextStep);
    }
    if (!o.notes.isEmpty()) {
        line(QString());
        line(QLatin1String("## ") + tr_("Notas"));
        line(o.notes);
    }
    line(QString());
    line(QLatin1String("## ") + tr_("Lo que pedí en esa sesión"));
    for (qsizetype i = 0; i < session.prompts.size(); ++i) {
        QString prompt = session.prompts[i];
        prompt.replace(QLatin1Char('\n'), QLatin1Char(' '));
        line(QString::number(i + 1) + QLatin1String(". ") + prompt);
    }
    line(QString());
    line(tr_("Si necesitas el detalle completo, la transcripción está en: %1").arg(url(session)));
    return out;
}

void Store::exportMarkdown(const SessionInfo& session)
{
    // Without a save panel there is nowhere to save to: as cancelled.
    if (!m_platform.chooseSaveFile)
        return;
    QString suggested = sessionTitle(session);
    suggested.replace(QLatin1Char('/'), QLatin1Char('-'));
    // The answer comes later; the store may be gone by then.
    QPointer<Store> self(this);
    m_platform.chooseSaveFile(suggested + QLatin1String(".md"), QStringLiteral("md"),
                              [self, session](const std::optional<QString>& path) {
                                  if (self && path && !path->isEmpty())
                                      self->writeExport(session, *path);
                              });
}

void Store::writeExport(const SessionInfo& session, const QString& path)
{
    // The summary and the labels are made here, where the organisation data
    // and the localisation live; the transcript (it may be a gigabyte) is
    // read and the file written on the pool, so the window never waits.
    struct Labels
    {
        QString conversation, you;
    };
    const Labels labels{tr_("Conversación"), tr_("Tú")};
    const QString summary = contextSummary(session);
    const QString source = url(session);
    QPointer<Store> self(this);
    Futures::whenDone(
        QtConcurrent::run(&m_fileWork,
                          [session, source, summary, labels, path]() -> QString {
                              const QList<Entry> entries = Scanner::transcript(session, source);
                              QString text = summary;
                              text += QLatin1String("\n---\n\n# ") + labels.conversation + QLatin1String("\n\n");
                              for (const Entry& e : entries) {
                                  switch (e.kind) {
                                  case Entry::Kind::user:
                                      text += QStringLiteral("## 🧑 ") + labels.you + QLatin1String("\n\n") + e.text
                                              + QLatin1String("\n\n");
                                      break;
                                  case Entry::Kind::assistant:
                                      // One label for every tool, as the transcript view shows them.
                                      text += QLatin1String("**Claude:** ") + e.text + QLatin1String("\n\n");
                                      break;
                                  case Entry::Kind::tool:
                                      text += QStringLiteral("> 🔧 ") + e.text + QLatin1String("\n\n");
                                      break;
                                  case Entry::Kind::system:
                                      break;
                                  }
                              }
                              const Result<void> saved = FileIO::saveAtomically(path, text.toUtf8());
                              return saved ? QString() : saved.error();
                          }),
        this, [self, path](const QString& failure) {
            if (!self)
                return;
            // A file that could not be written is said, not shown as saved.
            if (!failure.isEmpty())
                self->postWarning(tr_("No se pudo guardar la exportación: %1").arg(failure));
            else if (self->m_platform.revealFile)
                self->m_platform.revealFile(path);
            Q_EMIT self->exportFinished(path);
        });
}

bool Store::insertInChat(const QString& cwd, const QString& text)
{
    // The terminal's own filter for typed text: without ESC the text cannot
    // end the paste early or send a sequence of its own, and without CR,
    // Ctrl+C and the other controls a file name cannot act as a keystroke
    // (in a tool, or in a shell without bracketed paste).
    const QString clean = TerminalSession::typable(text);
    const QByteArray bytes = QByteArrayLiteral("\x1b[200~") + clean.toUtf8() + QByteArrayLiteral("\x1b[201~");
    // The first terminal that qualifies, in this order.
    TerminalSession* chosen = nullptr;
    for (const PendingSession* p : pending()) {
        TerminalSession* t = p->terminal();
        if (p->record().cwd == cwd && t && t->running()) {
            chosen = t;
            break;
        }
    }
    if (!chosen) {
        const QHash<QString, TerminalSession*>& held = terminals();
        for (auto it = held.cbegin(); it != held.cend() && !chosen; ++it) {
            if (!it.value() || !it.value()->running())
                continue;
            for (const SessionInfo& s : sessions()) {
                if (s.id == it.key()) {
                    if (s.cwd == cwd)
                        chosen = it.value();
                    break;
                }
            }
        }
    }
    if (!chosen) {
        for (const WindowModel* w : windows()) {
            for (TerminalSession* t : w->workspace()->tabs()) {
                if (t->running() && t->command() && t->folder() == cwd) {
                    chosen = t;
                    break;
                }
            }
            if (chosen)
                break;
        }
    }
    if (!chosen)
        return false;
    // Straight to the terminal: no filtering, no Return.
    chosen->sendBytes(bytes);
    return true;
}
