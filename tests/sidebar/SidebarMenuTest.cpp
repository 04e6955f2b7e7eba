// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "SidebarSupport.h"
#include "sidebar/SidebarMenu.h"
#include "launch/Models.h"

namespace {

// The item points into `menu`: keep the list alive while it is used.
const SidebarMenuItem* find(const QList<SidebarMenuItem>& menu, const QString& title)
{
    // Looks at this level only and returns the first exact match, or null. To reach a submenu
    // entry, pass the children of the item found.
    for (const SidebarMenuItem& item : menu)
        if (item.title == title)
            return &item;
    return nullptr;
}

// The ASSERTs guard against a missing entry and an empty run, but they return from this helper
// only: the calling test goes on after a failure.
void click(const QList<SidebarMenuItem>& menu, const QString& title)
{
    const SidebarMenuItem* item = find(menu, title);
    ASSERT_TRUE(item) << title.toStdString();
    ASSERT_TRUE(item->run) << title.toStdString();
    item->run();
}

// Replaces the store's platform hooks with recorders, so a click on a menu entry can be checked by
// what it copied, revealed, opened or asked, without touching the desktop.
class SidebarMenu : public SidebarStore
{
protected:
    void SetUp() override
    {
        SidebarStore::SetUp();
        claude = session(QStringLiteral("aaaa1111-0000-4000-8000-00000000000a"), Source::claude,
                         QStringLiteral("/w/Alfa"), QStringLiteral("login"));
        codex = session(QStringLiteral("bbbb2222-0000-4000-8000-00000000000b"), Source::codex,
                        QStringLiteral("/w/Beta"), QStringLiteral("tests"));
        chat = session(QStringLiteral("chat-1"), Source::chatgpt, QString(), QStringLiteral("hola"));
        chat.inOrigin = false;
        list({claude, codex, chat});
        // A reference, so the hooks land in this store. A test that makes a new Store does not get
        // them.
        StorePlatform& p = store->platform();
        p.copyText = [this](const QString& text) { copied << text; };
        p.revealFile = [this](const QString& path) { revealed << path; };
        p.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        // Answers at once, inside the call, with the button index held in answer, so a test must
        // set answer before it clicks. The question is kept as one string,
        // message|informative|button|button.
        p.ask = [this](const QString& message, const QString& informative, const QStringList& buttons,
                       const std::function<void(int)>& done) {
            asked << message + QLatin1Char('|') + informative + QLatin1Char('|') + buttons.join(u'|');
            done(answer);
        };
    }

    SessionInfo claude, codex, chat;
    // Passed to each menu; the entries write the selection and the session being renamed here,
    // where the tests read them.
    SidebarState state;
    QStringList copied, revealed, asked;
    QList<QUrl> opened;
    // An index into the buttons offered: for a deletion 0 is the move to the trash and 1 is
    // Cancelar. The starting -1 matches no button.
    int answer = -1;
};

} // namespace

TEST_F(SidebarMenu, EntriesOfAToolSessionAndOfAChatGPTSession)
{
    // Order and separators count too. The chat's menu below has none of the entries that resume a
    // session or open it in parallel, and starts with the one that opens it in ChatGPT.
    EXPECT_EQ(
        Sidebar::titles(Sidebar::rowMenu(*store, state, claude)),
        (QStringList{QStringLiteral("Reanudar aquí"), QStringLiteral("Abrir en terminal dividida"),
                     QStringLiteral("Reanudar en ventana de Terminal"), QStringLiteral("-"),
                     QStringLiteral("Abrir otra en paralelo (mismo contexto)"),
                     QStringLiteral("En paralelo con otro modelo"), QStringLiteral("-"),
                     QStringLiteral("Cambiar nombre…"), QStringLiteral("Fijar"), QStringLiteral("Archivar"),
                     QStringLiteral("Estado"), QStringLiteral("-"), QStringLiteral("Copiar contexto para nueva sesión"),
                     QStringLiteral("Mostrar archivo en el gestor de archivos"), QStringLiteral("-"),
                     QStringLiteral("Eliminar…")}));
    EXPECT_EQ(Sidebar::titles(Sidebar::rowMenu(*store, state, chat)),
              (QStringList{QStringLiteral("Abrir en ChatGPT"), QStringLiteral("Cambiar nombre…"),
                           QStringLiteral("Fijar"), QStringLiteral("Archivar"), QStringLiteral("Estado"),
                           QStringLiteral("-"), QStringLiteral("Copiar contexto para nueva sesión"),
                           QStringLiteral("Mostrar archivo en el gestor de archivos"), QStringLiteral("-"),
                           QStringLiteral("Eliminar…")}));
    for (const SidebarMenuItem& item : Sidebar::rowMenu(*store, state, claude))
        EXPECT_TRUE(item.enabled);
    // Kept in a variable because statuses points into it and is used in later statements.
    const QList<SidebarMenuItem> menu = Sidebar::rowMenu(*store, state, claude);
    const SidebarMenuItem* statuses = find(menu, QStringLiteral("Estado"));
    ASSERT_TRUE(statuses);
    EXPECT_EQ(Sidebar::titles(statuses->children),
              (QStringList{QStringLiteral("Pendiente"), QStringLiteral("En curso"), QStringLiteral("Bloqueada"),
                           QStringLiteral("Terminada"), QStringLiteral("Archivada")}));
}

TEST_F(SidebarMenu, ModelSubmenuListsTheMainOptionsByName)
{
    QStringList expected;
    for (const Models::Option& o : Models::claude())
        if (!o.more)
            expected << o.name;
    // These two guards give the comparison its meaning: some options must be left after the
    // filter, and some must have been dropped by it. Otherwise a submenu that listed everything,
    // or nothing, could pass.
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_LT(expected.size(), Models::claude().size());
    const QList<SidebarMenuItem> claudeMenu = Sidebar::rowMenu(*store, state, claude);
    const SidebarMenuItem* models = find(claudeMenu, QStringLiteral("En paralelo con otro modelo"));
    ASSERT_TRUE(models);
    EXPECT_EQ(models->kind, SidebarMenuItem::Kind::submenu);
    EXPECT_EQ(Sidebar::titles(models->children), expected);

    // Codex without a model catalogue: the entry stays, its submenu is empty.
    const QList<SidebarMenuItem> codexMenu = Sidebar::rowMenu(*store, state, codex);
    const SidebarMenuItem* codexModels = find(codexMenu, QStringLiteral("En paralelo con otro modelo"));
    // Null would mean that the entry is gone, which differs from an entry whose list of children
    // is empty.
    ASSERT_TRUE(codexModels);
    EXPECT_TRUE(codexModels->children.isEmpty());
}

TEST_F(SidebarMenu, PinArchiveAndStatusReadTheOrgAtTheClick)
{
    const QString id = claude.id;
    // A menu built before another change still changes only its own field.
    const QList<SidebarMenuItem> stale = Sidebar::rowMenu(*store, state, claude);
    // nextStep changes after the menu was built. If the entry wrote back an Org copied at that
    // time, this value would be lost at the click.
    setOrg(id, [](Org& o) { o.nextStep = QStringLiteral("probar"); });
    click(stale, QStringLiteral("Fijar"));
    EXPECT_TRUE(store->orgFor(id).pinned);
    EXPECT_EQ(store->orgFor(id).nextStep, QStringLiteral("probar"));
    // Index 8 counts the separators: three resume entries, a separator, two parallel ones, a
    // separator, the rename, then the pin. The title changes but the place does not.
    EXPECT_EQ(Sidebar::titles(Sidebar::rowMenu(*store, state, claude))[8], QStringLiteral("Quitar de fijadas"));
    click(Sidebar::rowMenu(*store, state, claude), QStringLiteral("Quitar de fijadas"));
    EXPECT_FALSE(store->orgFor(id).pinned);

    click(Sidebar::rowMenu(*store, state, claude), QStringLiteral("Archivar"));
    EXPECT_EQ(store->orgFor(id).status, Status::archivada);
    EXPECT_TRUE(store->orgFor(id).statusSet);
    click(Sidebar::rowMenu(*store, state, claude), QStringLiteral("Desarchivar"));
    // Unarchiving clears only statusSet and leaves the stored status as it was. Code that wants
    // the status in force must therefore ask effectiveStatus, since status alone still says
    // archivada.
    EXPECT_EQ(store->orgFor(id).status, Status::archivada);
    EXPECT_FALSE(store->orgFor(id).statusSet);
    EXPECT_EQ(store->effectiveStatus(claude), Status::pendiente); // the automatic status again
    // The entry offers to archive again although the stored status is archivada, so its title does
    // not follow that field alone.
    EXPECT_TRUE(find(Sidebar::rowMenu(*store, state, claude), QStringLiteral("Archivar")));

    // The menu is a temporary, but it lives until the end of the whole statement, so the children
    // found in it are still there while click runs the entry.
    click(find(Sidebar::rowMenu(*store, state, claude), QStringLiteral("Estado"))->children,
          QStringLiteral("Archivada"));
    EXPECT_TRUE(store->orgFor(id).statusSet);
    EXPECT_TRUE(find(Sidebar::rowMenu(*store, state, claude), QStringLiteral("Desarchivar")));
    // Picking another status takes the session straight out of the archive, with no need to
    // unarchive it first.
    click(find(Sidebar::rowMenu(*store, state, claude), QStringLiteral("Estado"))->children,
          QStringLiteral("Bloqueada"));
    EXPECT_EQ(store->orgFor(id).status, Status::bloqueada);
    EXPECT_TRUE(store->orgFor(id).statusSet);

    // Every change was saved: a new store reads it back.
    store.reset();
    store = std::make_unique<Store>();
    EXPECT_EQ(store->orgFor(id).status, Status::bloqueada);
    EXPECT_EQ(store->orgFor(id).nextStep, QStringLiteral("probar"));
    // The saved data is read back above without waiting for the new store's rescan; the test then
    // lets that finish before it ends.
    ASSERT_TRUE(waitForRescan(*store));
}

TEST_F(SidebarMenu, RenameCopyRevealAndOpenInChatGPT)
{
    click(Sidebar::rowMenu(*store, state, claude), QStringLiteral("Cambiar nombre…"));
    // Renaming starts by noting the id in the shared state. It does not select the session.
    EXPECT_EQ(state.renaming, claude.id);
    EXPECT_FALSE(state.selection);

    click(Sidebar::rowMenu(*store, state, claude), QStringLiteral("Copiar contexto para nueva sesión"));
    EXPECT_EQ(copied, QStringList{store->contextSummary(claude)});
    EXPECT_FALSE(copied.first().isEmpty());
    // A file that is gone is said instead of revealed.
    SessionInfo logged = claude;
    // The relative path is what store->url() turns into the file's place; the file itself does not
    // exist yet.
    logged.relPath = QStringLiteral("-w-Alfa/") + claude.id + QStringLiteral(".jsonl");
    list({logged, codex, chat});
    const QString file = store->url(logged);
    click(Sidebar::rowMenu(*store, state, logged), QStringLiteral("Mostrar archivo en el gestor de archivos"));
    EXPECT_TRUE(revealed.isEmpty());
    ASSERT_TRUE(store->notice());
    // The notice names the missing path, so the user can tell which file is gone.
    EXPECT_TRUE(store->notice()->contains(file));
    // Cleared so that the check after the second click proves that this click raised no notice of
    // its own.
    store->dismissNotice();
    // An empty file is enough, since the entry depends on its being there and not on what it
    // holds. The folder has to come first, because QFile does not create it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    click(Sidebar::rowMenu(*store, state, logged), QStringLiteral("Mostrar archivo en el gestor de archivos"));
    EXPECT_EQ(revealed, QStringList{file});
    EXPECT_FALSE(store->notice());

    click(Sidebar::rowMenu(*store, state, chat), QStringLiteral("Abrir en ChatGPT"));
    // Unlike the rename, opening a chat also selects it in the sidebar. The address opened ends in
    // the session's id.
    EXPECT_EQ(state.selection, chat.id);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://chatgpt.com/c/chat-1"))});
}

TEST_F(SidebarMenu, DeleteAsksAndEmptiesOnlyItsOwnSelection)
{
    // Built in the form the ask recorder uses, so one comparison covers the message, the
    // explanation, and the buttons with their order.
    const QString toolText = QStringLiteral(
        "¿Eliminar esta sesión?|Se moverá a la papelera el archivo de la conversación y su copia de respaldo. Puedes "
        "recuperarlos desde la papelera.|Mover a la papelera|Cancelar");
    // Cancelled: nothing changes.
    state.selection = claude.id;
    answer = 1;
    click(Sidebar::rowMenu(*store, state, claude), QStringLiteral("Eliminar…"));
    // Exactly one question was asked, and button 1 left both the session and the selection alone.
    EXPECT_EQ(asked, QStringList{toolText});
    EXPECT_EQ(state.selection, claude.id);
    EXPECT_TRUE(findSession(*store, claude.id));

    // Another session deleted: the selection stays.
    answer = 0;
    Sidebar::confirmDelete(*store, state, codex);
    EXPECT_EQ(state.selection, claude.id);
    EXPECT_FALSE(findSession(*store, codex.id));

    // The selected one: the selection empties.
    Sidebar::confirmDelete(*store, state, claude);
    EXPECT_FALSE(state.selection);
    EXPECT_FALSE(findSession(*store, claude.id));

    // A ChatGPT copy says what stays on the website; no way to ask means no.
    asked.clear();
    answer = 1;
    Sidebar::confirmDelete(*store, state, chat);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().contains(QStringLiteral("la copia guardada en este equipo")));
    // The refusal just before left the chat in the store, so finding it at the end shows that a
    // missing hook also keeps the session.
    store->platform().ask = nullptr;
    Sidebar::confirmDelete(*store, state, chat);
    EXPECT_TRUE(findSession(*store, chat.id));
}

TEST_F(SidebarMenu, ResumeEntriesSelectTheSessionExceptTheExternalOne)
{
    // A session the store refuses to resume or duplicate (its id could not
    // be handed to a command line), so no tool is started here.
    SessionInfo odd =
        session(QStringLiteral("no es un id; rm"), Source::claude, QStringLiteral("/w/Alfa"), QStringLiteral("hola"));
    list({odd});
    // The entry that uses an outside Terminal window shows nothing in the sidebar's own area, so
    // it is the one that must leave the selection alone.
    const struct
    {
        const char* title;
        bool selects;
    } cases[] = {
        {"Reanudar aquí", true},
        {"Abrir en terminal dividida", true},
        {"Reanudar en ventana de Terminal", false},
        {"Abrir otra en paralelo (mismo contexto)", true},
    };
    for (const auto& c : cases) {
        // Selection and notice are reset for each case, so what is checked afterwards comes from
        // this click and not from the one before.
        state.selection = QStringLiteral("otra");
        store->dismissNotice();
        // The titles are plain char strings with accented letters, so they are decoded as UTF-8 to
        // match the menu's.
        click(Sidebar::rowMenu(*store, state, odd), QString::fromUtf8(c.title));
        EXPECT_EQ(state.selection, c.selects ? odd.id : QStringLiteral("otra")) << c.title;
        EXPECT_TRUE(store->notice()) << c.title; // the store said why it did nothing
        EXPECT_TRUE(store->terminals().isEmpty()) << c.title;
    }

    // The parallel copy from the header of "Nuevas" leaves the selection.
    state.selection = odd.id;
    store->dismissNotice();
    // The header menu is built after the selection is set, from the state that holds it. The
    // notice shows that the call reached the store, which refused this id as before.
    Sidebar::openParallelFromHeader(*store, Sidebar::headerMenu(*store, state));
    EXPECT_EQ(state.selection, odd.id);
    EXPECT_TRUE(store->notice());
}
