// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/ContentRules.h"

#include <QStringList>

#include "launch/PendingSession.h"
#include "smart/SmartRunner.h"
#include "store/Store.h"
#include "workspace/EditorPanel.h"

using namespace Qt::StringLiterals;

ContentRules::Detail ContentRules::detail(const Store& store, const std::optional<QString>& selection)
{
    if (!selection)
        return {};
    for (const PendingSession* p : store.pending())
        if (p->id() == *selection)
            return {Detail::Kind::pending, p->id()};
    if (const SmartRunner* runner = store.smartRunner(selection))
        return {Detail::Kind::smart, runner->session().id};
    if (const SessionInfo* s = store.find(*selection))
        return {Detail::Kind::session, s->id};
    return {};
}

std::optional<QString> ContentRules::editorCwd(const Store& store, const std::optional<QString>& selection,
                                               const QString& home)
{
    if (!selection)
        return std::nullopt;
    std::optional<QString> folder;
    bool found = false;
    for (const PendingSession* p : store.pending())
        if (!found && p->id() == *selection) {
            folder = p->record().cwd;
            found = true;
        }
    if (!found)
        if (const SmartRunner* runner = store.smartRunner(selection)) {
            folder = runner->session().cwd;
            found = true;
        }
    if (!found)
        if (const SessionInfo* s = store.find(*selection); s && s->source != Source::chatgpt)
            folder = s->cwd;
    if (folder && EditorPanel::isAvailable(*folder, home))
        return folder;
    return std::nullopt;
}

ContentRules::RequestOutcome ContentRules::selectRequest(bool activeWindow, const std::optional<QString>& current,
                                                         const std::optional<QString>& request)
{
    RequestOutcome out{current, false};
    if (!request || !activeWindow)
        return out;
    out.clearRequest = true;
    if (request->startsWith(u"pending:"_s) || request->startsWith(u"smart:"_s))
        out.selection = request;
    else if (!current || current->startsWith(u"pending:"_s))
        out.selection = request;
    return out;
}

std::optional<QSize> ContentRules::shotFrame(const QString& value)
{
    QList<double> numbers;
    for (const QString& part : value.split(u'x')) {
        bool ok = false;
        const double n = part.toDouble(&ok);
        if (ok)
            numbers << n;
    }
    if (numbers.size() != 2 || numbers[0] <= 0 || numbers[1] <= 0)
        return std::nullopt;
    return QSize(qRound(numbers[0]), qRound(numbers[1]));
}

QSize ContentRules::defaultShotSize()
{
    return {1480, 860};
}

std::optional<int> ContentRules::shotTab(const QString& value)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString ContentRules::shotTerminalCommand(const QString& path)
{
    QString quoted = path;
    quoted.replace(u"'"_s, u"'\\''"_s);
    return u"cat '"_s + quoted + u"'; sleep 3600"_s;
}
