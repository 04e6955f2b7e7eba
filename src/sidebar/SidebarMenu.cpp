// SPDX-License-Identifier: GPL-3.0-or-later
#include "sidebar/SidebarMenu.h"

#include <QFileInfo>

#include <QPointer>

#include "sidebar/Sidebar.h"
#include "store/Store.h"
#include "base/L10n.h"
#include "launch/Models.h"

namespace {

// Leaves the item's kind at its default, whereas `submenu` sets its own and fills children instead
// of `run`.
SidebarMenuItem action(const QString& title, std::function<void()> run)
{
    SidebarMenuItem item;
    item.title = title;
    item.run = std::move(run);
    return item;
}

SidebarMenuItem submenu(const QString& title, QList<SidebarMenuItem> children)
{
    SidebarMenuItem item;
    item.kind = SidebarMenuItem::Kind::submenu;
    item.title = title;
    item.children = std::move(children);
    return item;
}

// Reads the session's organisation data at the moment of the click, changes
// it and stores it in one write (which saves).
void changeOrg(Store& store, const QString& id, const std::function<void(Org&)>& change)
{
    Org org = store.orgFor(id);
    // The callback edits a local copy, so fields it leaves alone are written back with the values
    // just read.
    change(org);
    store.setOrg(id, org);
}

} // namespace

// Titles and the choice of entries are fixed when the menu is built, while the work happens in the
// closures when an entry is clicked. These hold raw pointers to the store and the state, so both
// must outlive the menu; the session is captured by value and stays as it was at build time.
QList<SidebarMenuItem> Sidebar::rowMenu(Store& store, SidebarState& state, const SessionInfo& session)
{
    Store* st = &store;
    SidebarState* sb = &state;
    const QString id = session.id;
    const bool chatgpt = session.source == Source::chatgpt;
    // Used only to pick titles; the organisation entries read the data again through `changeOrg`
    // when clicked.
    const Org org = store.orgFor(id);
    QList<SidebarMenuItem> menu;

    menu << action(chatgpt ? tr_("Abrir en ChatGPT") : tr_("Reanudar aquí"), [st, sb, session] {
        sb->selection = session.id;
        st->resumeHere(session);
    });
    if (!chatgpt) {
        menu << action(tr_("Abrir en terminal dividida"), [st, sb, session] {
            sb->selection = session.id;
            st->openInSplit(session);
        });
        menu << action(tr_("Reanudar en ventana de Terminal"), [st, session] { st->resumeExternal(session); });
        menu << SidebarMenuItem::separator();
        menu << action(tr_("Abrir otra en paralelo (mismo contexto)"), [st, sb, session] {
            sb->selection = session.id;
            st->openParallel(session, QString());
        });
        QList<SidebarMenuItem> models;
        const QList<Models::Option> options = session.source == Source::codex ? Models::codex() : Models::claude();
        for (const Models::Option& option : options) {
            // Options flagged `more` get no entry in this submenu.
            if (option.more)
                continue;
            // The model id is copied into the closure because `options` is a local list, gone by
            // the time of the click.
            models << action(option.name, [st, sb, session, model = option.id] {
                sb->selection = session.id;
                st->openParallel(session, model);
            });
        }
        menu << submenu(tr_("En paralelo con otro modelo"), models);
        menu << SidebarMenuItem::separator();
    }

    // Only marks which row is being renamed; no name is stored here.
    menu << action(tr_("Cambiar nombre…"), [sb, id] { sb->renaming = id; });
    menu << action(org.pinned ? tr_("Quitar de fijadas") : tr_("Fijar"),
                   [st, id] { changeOrg(*st, id, [](Org& o) { o.pinned = !o.pinned; }); });
    // Archived status counts only when it was chosen: with `statusSet` false the entry still
    // offers to archive.
    const bool archived = org.status == Status::archivada && org.statusSet;
    menu << action(archived ? tr_("Desarchivar") : tr_("Archivar"), [st, id] {
        changeOrg(*st, id, [](Org& o) {
            // Unarchiving gives the session back its automatic status.
            const bool was = o.status == Status::archivada && o.statusSet;
            // `was` has to be read before this line overwrites the status. A chosen archivada ends
            // as archivada with `statusSet` false; any other state ends as archivada with
            // `statusSet` true. So the flag, not the status value, tells the two results apart.
            o.status = Status::archivada;
            o.statusSet = !was;
        });
    });
    QList<SidebarMenuItem> statuses;
    for (Status s : allStatuses()) {
        statuses << action(statusLabel(s), [st, id, s] {
            changeOrg(*st, id, [s](Org& o) {
                o.status = s;
                // Marks the status as chosen; `SidebarIndex::noteExpiry` then sets no expiry for
                // the session.
                o.statusSet = true;
            });
        });
    }
    menu << submenu(tr_("Estado"), statuses);
    menu << SidebarMenuItem::separator();
    menu << action(tr_("Copiar contexto para nueva sesión"), [st, session] {
        // Platform hooks may be empty; then the click does nothing and no summary is made.
        if (st->platform().copyText)
            st->platform().copyText(st->contextSummary(session));
    });
    menu << action(tr_("Mostrar archivo en el gestor de archivos"), [st, session] {
        const QString path = st->url(session);
        // A file that is gone by now is said, not silently passed over.
        if (!QFileInfo::exists(path)) {
            st->postWarning(tr_("El archivo de esta sesión ya no existe: %1").arg(path));
            return;
        }
        if (st->platform().revealFile)
            st->platform().revealFile(path);
    });
    menu << SidebarMenuItem::separator();
    menu << action(tr_("Eliminar…"), [st, sb, session] { confirmDelete(*st, *sb, session); });
    return menu;
}

// Gives one string per top-level item, so positions match the menu; the children of a submenu are
// not listed.
QStringList Sidebar::titles(const QList<SidebarMenuItem>& menu)
{
    QStringList out;
    for (const SidebarMenuItem& item : menu)
        out << (item.kind == SidebarMenuItem::Kind::separator ? QStringLiteral("-") : item.title);
    return out;
}

QString Sidebar::deleteMessage()
{
    return tr_("¿Eliminar esta sesión?");
}

QString Sidebar::deleteInformative(Source source)
{
    if (source == Source::chatgpt)
        return tr_("Se moverá a la papelera la copia guardada en este equipo. La conversación en chatgpt.com no se "
                   "toca.");
    return tr_("Se moverá a la papelera el archivo de la conversación y su copia de respaldo. Puedes recuperarlos "
               "desde la papelera.");
}

QStringList Sidebar::deleteButtons()
{
    // The order matters: `confirmDelete` takes answer 0, the first button, as consent.
    return {tr_("Mover a la papelera"), tr_("Cancelar")};
}

void Sidebar::confirmDelete(Store& store, SidebarState& state, const SessionInfo& session)
{
    const auto& ask = store.platform().ask;
    // Without a way to ask, the answer is no: nothing is deleted unasked.
    if (!ask)
        return;
    // The answer comes later; the store and the state outlive the menu
    // (the store is checked, the state belongs to the sidebar that the
    // store's window holds).
    QPointer<Store> self(&store);
    SidebarState* st = &state;
    ask(deleteMessage(), deleteInformative(session.source), deleteButtons(), [self, st, session](int answer) {
        if (answer != 0 || !self)
            return;
        // The selection may have moved to another session while the question was open, so it is
        // cleared only if it still names this one.
        if (st->selection && *st->selection == session.id)
            st->selection.reset();
        self->deleteSession(session);
    });
}
