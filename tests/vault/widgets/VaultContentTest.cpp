// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Palettes.h"
#include "ui/widgets/Prompter.h"
#include "VaultTestKit.h"
#include "vault/widgets/VaultContent.h"
#include "vault/widgets/VaultDetail.h"
#include "vault/widgets/VaultEditor.h"
#include "vault/widgets/VaultItemList.h"

using namespace VaultTestKit;
using Kind = VaultItem::Kind;

namespace {

// Reads the icon name from the button's "symbol" property, so tests compare names instead of
// pixels. A null button gives an empty string, so a missing button fails the comparison rather
// than crashing the test.
QString symbolOf(const QToolButton* b)
{
    return b ? b->property("symbol").toString() : QString();
}

// Relies on item() giving a login its user name at index 0 and its password at index 1. Any
// further field stays as item() made it.
VaultItem login(const QString& title, const QString& password)
{
    VaultItem i = item(Kind::login, title);
    i.fields[0].value = QStringLiteral("ana@example.org");
    i.fields[1].value = password;
    return i;
}

// Answers every question with `button` and records what was asked.
struct Answering
{
    // Messages in the order they were asked; its size tells a test whether a question has come up
    // yet.
    QStringList asked;
    // Index handed back as the answer. It is read when the question is asked, so a test can change
    // it between questions.
    int button = 0;
    Answering()
    {
        auto answers = std::make_shared<Prompter::Answers>();
        // The lambda holds a pointer to this object, so it must stay in place for as long as these
        // answers are installed.
        answers->button = [this](const QString& message, const QStringList&) {
            asked.append(message);
            return button;
        };
        Prompter::install(answers);
    }
    // Takes the answers out before the object they point to is gone, so a later question cannot
    // reach a dead Answering.
    ~Answering() { Prompter::install(nullptr); }
};

} // namespace

// Titles sort without regard to case inside each kind: "Alfa" is stored after "beta" but shown
// before it. Only kinds that have items get a heading, so six items and three headings make nine
// rows.
TEST(VaultContent, SectionsAndOrder)
{
    Vault v;
    v.create({item(Kind::card, QStringLiteral("Visa")), item(Kind::login, QStringLiteral("beta")),
              item(Kind::login, QStringLiteral("Alfa")), item(Kind::login, QStringLiteral("gamma")),
              item(Kind::note, QStringLiteral("Banco")), item(Kind::note, QStringLiteral("banco"))});
    Board board;
    VaultContent content(*v.model, board.board());
    const QStringList expected{QStringLiteral("Contraseñas"),   QStringLiteral("Alfa"),     QStringLiteral("beta"),
                               QStringLiteral("gamma"),         QStringLiteral("Tarjetas"), QStringLiteral("Visa"),
                               QStringLiteral("Notas seguras"), QStringLiteral("Banco"),    QStringLiteral("banco")};
    EXPECT_EQ(content.listModel()->shown(), expected);
    EXPECT_TRUE(content.listModel()->isHeader(0));
    // Headings share the model with the items, so their flags must keep them from being selected
    // like one.
    EXPECT_FALSE(content.listModel()->flags(content.listModel()->index(0)).testFlag(Qt::ItemIsSelectable));
    // Equal titles keep their stored order both ways round.
    QList<VaultItem> swapped = v.model->items();
    // The last two stored items, "Banco" and "banco", change places in a copy of the list; the
    // vault itself keeps its order.
    swapped.swapItemsAt(4, 5);
    VaultItemList list;
    list.setItems(swapped);
    // Rows 0 to 3 are the logins with their heading, 4 and 5 the card with its own, and 6 the
    // notes heading, so the two notes start at row 7.
    EXPECT_EQ(list.shown().mid(7), (QStringList{QStringLiteral("banco"), QStringLiteral("Banco")}));
}

// The empty vault lives in its own scope, so it is locked and destroyed before its directory is
// removed and a second vault is created in the same storage.
TEST(VaultContent, EmptyStatesSearchAndSelection)
{
    {
        Vault v;
        v.create();
        Board board;
        VaultContent content(*v.model, board.board());
        EXPECT_EQ(content.listModel()->rowCount(), 0);
        EXPECT_EQ(content.emptyTitle()->text(), QStringLiteral("La bóveda está vacía"));
        EXPECT_EQ(content.emptyDescription()->text(),
                  QStringLiteral("Usa «Añadir» para guardar una contraseña, tarjeta o dato."));
        v.model->lock();
    }
    ASSERT_TRUE(QDir(storage().directory).removeRecursively());
    Vault v;
    v.create(
        {login(QStringLiteral("Correo"), QStringLiteral("x1")), login(QStringLiteral("Banco"), QStringLiteral("x2"))});
    Board board;
    VaultContent content(*v.model, board.board());
    content.show();
    // The same label serves both cases: here there are items but none is chosen, so the text
    // differs from that of an empty vault.
    EXPECT_EQ(content.emptyTitle()->text(), QStringLiteral("Elige un elemento"));
    EXPECT_EQ(content.detail(), nullptr);
    // The row is looked up by id because stored and shown positions differ: "Correo" is stored
    // first, but the heading and "Banco" come before it in the list.
    const QModelIndex correo = content.listModel()->index(content.listModel()->rowOf(v.model->items()[0].id));
    // Item views receive the mouse through their viewport, and visualRect() is in viewport
    // coordinates, so the click has to be sent there.
    QTest::mouseClick(content.list()->viewport(), Qt::LeftButton, {}, content.list()->visualRect(correo).center());
    ASSERT_NE(content.detail(), nullptr);
    EXPECT_EQ(content.detail()->item().title, QStringLiteral("Correo"));

    QTest::keyClicks(content.searchField(), QStringLiteral("banco"));
    // Lower-case "banco" finds "Banco", and the heading stays while its section still has a match.
    EXPECT_EQ(content.listModel()->shown(), (QStringList{QStringLiteral("Contraseñas"), QStringLiteral("Banco")}));
    ASSERT_NE(content.detail(), nullptr); // the search hides the row, not its detail
    EXPECT_EQ(content.detail()->item().title, QStringLiteral("Correo"));
    content.searchField()->setText(QStringLiteral("nada parecido"));
    // Zero rows means that the headings go too once nothing matches.
    EXPECT_EQ(content.listModel()->rowCount(), 0);

    // Ctrl+L locks.
    content.activateWindow();
    // Qt delivers shortcuts only to an active window, so the key press below has to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&content));
    QTest::keyClick(&content, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return !v.model->unlocked(); })); // the button's click is animated
}

TEST(VaultContent, AddingCancelledStoresNothingSavingSelects)
{
    Vault v;
    v.create();
    Board board;
    QWidget window;
    // The window owns the content through Qt's parent link. As it is declared after the vault and
    // the board, it is destroyed first, while both are still alive.
    auto* content = new VaultContent(*v.model, board.board(), std::nullopt, &window);
    window.show();
    content->add(Kind::card);
    ASSERT_NE(content->editor(), nullptr);
    EXPECT_TRUE(content->editor()->windowModality() == Qt::WindowModal);
    // The editor belongs to the top-level window, not to the content widget, and blocks that
    // window while open.
    EXPECT_EQ(content->editor()->parentWidget(), &window);
    content->editor()->titleField()->setText(QStringLiteral("Visa"));
    QTest::keyClick(content->editor(), Qt::Key_Escape);
    // Escape discards the typed title: the editor is gone at once, and neither the model nor the
    // selection has changed.
    EXPECT_EQ(content->editor(), nullptr);
    EXPECT_TRUE(v.model->items().isEmpty());
    EXPECT_FALSE(content->selection().has_value());

    content->add(Kind::card);
    content->editor()->titleField()->setText(QStringLiteral("Visa"));
    content->editor()->saveButton()->click();
    EXPECT_EQ(content->editor(), nullptr);
    ASSERT_EQ(v.model->items().size(), 1);
    // The selection is an optional id, so this holds only if saving selected something and it is
    // the new item.
    EXPECT_EQ(content->selection(), v.model->items()[0].id);
    ASSERT_NE(content->detail(), nullptr);
    EXPECT_EQ(content->detail()->item().title, QStringLiteral("Visa"));
}

// A save that fails must not lose what was typed: the editor stays, the content shows a message,
// and the same editor can save once the cause is gone.
TEST(VaultContent, AFailedSaveKeepsTheEditorOpen)
{
    Vault v;
    v.create();
    Board board;
    QWidget window;
    auto* content = new VaultContent(*v.model, board.board(), std::nullopt, &window);
    window.show();
    // A directory stands where the backup should go, and its child "x" keeps it from being empty,
    // so it cannot simply be replaced.
    ASSERT_TRUE(QDir().mkpath(storage().backupPath() + QLatin1String("/x"))); // the copy cannot be made
    content->add(Kind::login);
    content->editor()->titleField()->setText(QStringLiteral("Correo"));
    content->editor()->saveButton()->click();
    ASSERT_NE(content->editor(), nullptr);
    EXPECT_EQ(content->editor()->titleField()->text(), QStringLiteral("Correo"));
    // isHidden() reports the widget's own state, so the result does not depend on whether its
    // parents are on screen.
    EXPECT_FALSE(content->messageCapsule()->isHidden());
    EXPECT_EQ(content->messageCapsule()->text(), QStringLiteral("No se pudo completar la operación."));
    ASSERT_TRUE(QDir(storage().backupPath()).removeRecursively());
    content->editor()->saveButton()->click();
    EXPECT_EQ(content->editor(), nullptr);
    // A save that succeeds also takes down the message left by the failed one.
    EXPECT_TRUE(content->messageCapsule()->isHidden());
}

TEST(VaultContent, DeletingAsksAndShowsTheEmptyState)
{
    Vault v;
    v.create({login(QStringLiteral("A & <b>B</b>"), QStringLiteral("x"))});
    Board board;
    VaultContent content(*v.model, board.board());
    // Selected first, so that the deletion also has a selection and an open detail to clear.
    content.select(v.model->items()[0].id);
    Answering answers;
    answers.button = -1; // dismissed: kept
    content.askToDelete(v.model->items()[0]);
    // The question may come up after askToDelete() has returned, so the test waits for it instead
    // of checking at once.
    ASSERT_TRUE(waitFor([&] { return answers.asked.size() == 1; }));
    EXPECT_EQ(answers.asked[0], QStringLiteral("¿Eliminar este elemento?"));
    // There is no event to wait for when nothing should happen, so a short spell of the event loop
    // gives a wrong deletion time to show.
    QTest::qWait(20);
    EXPECT_EQ(v.model->items().size(), 1);
    // Button 0 confirms, so the same request now removes the item and, with it the last one,
    // brings back the empty state.
    answers.button = 0;
    content.askToDelete(v.model->items()[0]);
    ASSERT_TRUE(waitFor([&] { return v.model->items().isEmpty(); }));
    EXPECT_FALSE(content.selection().has_value());
    EXPECT_EQ(content.detail(), nullptr);
    EXPECT_EQ(content.emptyTitle()->text(), QStringLiteral("La bóveda está vacía"));
}

TEST(VaultDetail, MaskRevealCopyAndPlainText)
{
    VaultItem i = login(QStringLiteral("<b>Banco</b> & co"), QStringLiteral("abcd"));
    i.fields[2].value.clear(); // "Sitio web" empty: not listed
    VaultField pin;
    pin.label = QStringLiteral("PIN");
    // Forty digits against the password's four letters: both show the same ten dots, so the mask
    // does not give away the length.
    pin.value = QString(40, QLatin1Char('9'));
    pin.secret = true;
    i.fields.append(pin);
    i.agentAccess = true;
    Board board;
    VaultDetail detail(i, {}, {}, board.board());
    // The added PIN sits at index 3, after the login's own three fields. Widgets are looked up by
    // field id, not by position.
    const QUuid user = i.fields[0].id, password = i.fields[1].id, site = i.fields[2].id, pinId = i.fields[3].id;

    // Makes sure there is at least one label, as the loop below would pass without checking
    // anything if there were none.
    EXPECT_NE(detail.findChild<QLabel*>(), nullptr);
    for (QLabel* label : detail.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    EXPECT_EQ(VaultDetail::mask(), QStringLiteral("••••••••••"));
    EXPECT_EQ(detail.valueLabel(password)->text(), VaultDetail::mask());
    EXPECT_EQ(detail.valueLabel(pinId)->text(), VaultDetail::mask());
    EXPECT_EQ(detail.valueLabel(user)->text(), QStringLiteral("ana@example.org"));
    // Only secret fields get a reveal button. An empty field gets no row at all, so its label and
    // copy button are null.
    EXPECT_EQ(detail.revealButton(user), nullptr);
    EXPECT_EQ(detail.valueLabel(site), nullptr);
    EXPECT_EQ(detail.copyButton(site), nullptr);
    EXPECT_EQ(detail.notesHeading(), nullptr);
    EXPECT_NE(detail.agentMark(), nullptr);

    EXPECT_EQ(symbolOf(detail.revealButton(password)), QStringLiteral("eye"));
    detail.revealButton(password)->click();
    EXPECT_EQ(detail.valueLabel(password)->text(), QStringLiteral("abcd"));
    EXPECT_EQ(symbolOf(detail.revealButton(password)), QStringLiteral("eye.slash"));
    EXPECT_EQ(detail.revealButton(password)->toolTip(), QStringLiteral("Ocultar"));
    // Revealing is per field: showing the password leaves the PIN masked.
    EXPECT_EQ(detail.valueLabel(pinId)->text(), VaultDetail::mask());
    detail.revealButton(password)->click();
    EXPECT_EQ(detail.valueLabel(password)->text(), VaultDetail::mask());

    // The real value goes out, masked or not; the checkmark follows.
    EXPECT_TRUE(detail.copiedLine()->isHidden());
    // The PIN is still masked here, so the board must receive the forty digits and not the dots,
    // marked with the "secret" hint.
    detail.copyButton(pinId)->click();
    EXPECT_EQ(board.text, pin.value);
    EXPECT_EQ(board.hint, QByteArray("secret"));
    EXPECT_EQ(symbolOf(detail.copyButton(pinId)), QStringLiteral("checkmark"));
    EXPECT_FALSE(detail.copiedLine()->isHidden());
    detail.copyButton(user)->click();
    EXPECT_EQ(board.text, QStringLiteral("ana@example.org"));
    // Only the latest copy carries the checkmark: copying the user name turns the PIN's button
    // back to its usual symbol.
    EXPECT_EQ(symbolOf(detail.copyButton(pinId)), QStringLiteral("doc.on.doc"));
    EXPECT_EQ(symbolOf(detail.copyButton(user)), QStringLiteral("checkmark"));
    EXPECT_FALSE(detail.copiedLine()->isHidden());

    // Only logins and credentials are marked for agents.
    VaultItem card = item(Kind::card, QStringLiteral("Visa"));
    card.agentAccess = true;
    card.notes = QStringLiteral("<i>notas</i>");
    VaultDetail cardDetail(card, {}, {}, board.board());
    // The flag alone is not enough: it is set on this card, yet the kind rules the mark out.
    EXPECT_EQ(cardDetail.agentMark(), nullptr);
    ASSERT_NE(cardDetail.notesHeading(), nullptr);
}

TEST(VaultDetail, TheCopyIsClearedAfterItsDelayUnlessReplaced)
{
    Board board;
    VaultItem i = login(QStringLiteral("Correo"), QStringLiteral("s3creto"));
    ClipboardAccess fast = board.board();
    // The detail's 30 seconds are the clipboard's business; here the board
    // itself is checked with a short delay.
    SecretClipboard::copy(QStringLiteral("s3creto"), fast, 0.05);
    EXPECT_TRUE(waitFor([&] { return board.text.isEmpty(); }, 20000));
    SecretClipboard::copy(QStringLiteral("s3creto"), fast, 0.05);
    // Written before the event loop runs again, so the pending clear finds a text that is not the
    // one it copied and must leave it.
    fast.writeConcealed(QStringLiteral("del usuario")); // someone copied meanwhile
    // Three times the 50 ms delay, so the clear has had its chance to run before the text is
    // checked.
    QTest::qWait(150);
    EXPECT_EQ(board.text, QStringLiteral("del usuario"));
}

// Follows one editor from a blank login to a save. The callbacks count calls and keep the saved
// item, while edits are read from working() and not from the item passed in.
TEST(VaultEditor, TheEditingTable)
{
    VaultItem i(Kind::login);
    VaultItem saved;
    int saves = 0, cancels = 0;
    VaultEditor editor(
        i,
        [&](const VaultItem& it) {
            saved = it;
            ++saves;
        },
        [&] { ++cancels; });
    editor.show();
    EXPECT_EQ(editor.size(), QSize(480, 480));
    const QUuid password = i.fields[1].id;
    EXPECT_FALSE(editor.saveButton()->isEnabled());
    // A title made only of spaces and tabs counts as empty, so saving stays disabled.
    editor.titleField()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(editor.saveButton()->isEnabled());

    EXPECT_EQ(editor.input(password)->echoMode(), QLineEdit::Password);
    const Qt::InputMethodHints hints = editor.input(password)->inputMethodHints();
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData) && hints.testFlag(Qt::ImhNoPredictiveText));
    ASSERT_NE(editor.revealButton(password), nullptr);
    ASSERT_NE(editor.generateButton(password), nullptr);
    EXPECT_EQ(editor.generateButton(password)->toolTip(), QStringLiteral("Generar una contraseña segura"));
    editor.generateButton(password)->click();
    EXPECT_EQ(editor.input(password)->text().size(), 20);
    // Generating also reveals the field, so the new password can be seen; the reveal button then
    // hides it again.
    EXPECT_EQ(editor.input(password)->echoMode(), QLineEdit::Normal);
    // Shown, it is still a secret input.
    EXPECT_TRUE(editor.input(password)->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    EXPECT_EQ(symbolOf(editor.revealButton(password)), QStringLiteral("eye.slash"));
    editor.revealButton(password)->click();
    EXPECT_EQ(editor.input(password)->echoMode(), QLineEdit::Password);

    editor.addSecretButton()->click();
    editor.addFieldButton()->click();
    // Fields are appended in click order after the login's three, so the secret is at index 3 and
    // the plain one at 4.
    const VaultField secret = editor.working().fields[3];
    const VaultField plain = editor.working().fields[4];
    EXPECT_EQ(secret.label, QStringLiteral("Otro secreto"));
    EXPECT_TRUE(secret.secret);
    EXPECT_EQ(editor.input(secret.id)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(plain.label, QStringLiteral("Otro dato"));
    EXPECT_EQ(editor.input(plain.id)->echoMode(), QLineEdit::Normal);

    ASSERT_NE(editor.agentToggle(), nullptr);
    editor.agentToggle()->setChecked(true);
    EXPECT_EQ(editor.working().agentAccess, std::optional<bool>(true));
    editor.agentToggle()->setChecked(false);
    // Switching off stores no value rather than false, so the item looks as if the choice had
    // never been made.
    EXPECT_EQ(editor.working().agentAccess, std::nullopt);

    // Only the title is trimmed on saving: "  Correo\t" becomes "Correo", while the spaces in the
    // user name and the notes, including the line break, are kept exactly.
    editor.titleField()->setText(QStringLiteral("  Correo\t"));
    QTest::keyClicks(editor.input(i.fields[0].id), QStringLiteral(" ana "));
    editor.notesField()->setPlainText(QStringLiteral(" notas \n"));
    ASSERT_TRUE(editor.saveButton()->isEnabled());
    QTest::keyClick(editor.titleField(), Qt::Key_Return);
    // Return in the title field saves, and exactly once. The test stops here otherwise, since the
    // checks below read the saved item.
    ASSERT_EQ(saves, 1);
    EXPECT_EQ(saved.title, QStringLiteral("Correo"));
    EXPECT_EQ(saved.fields[0].value, QStringLiteral(" ana "));
    EXPECT_EQ(saved.notes, QStringLiteral(" notas \n"));
    EXPECT_EQ(saved.fields.size(), 5); // the empty added fields stay
    EXPECT_EQ(saved.agentAccess, std::nullopt);
    EXPECT_EQ(cancels, 0);

    // A card: no generator and no agent toggle.
    VaultItem card(Kind::card);
    // The save callback is left empty because this editor is only cancelled. It shares the cancel
    // counter, still 0 from the first editor, so one Escape makes it 1.
    VaultEditor cardEditor(card, {}, [&] { ++cancels; });
    EXPECT_NE(cardEditor.revealButton(card.fields[1].id), nullptr);
    EXPECT_EQ(cardEditor.generateButton(card.fields[1].id), nullptr);
    EXPECT_EQ(cardEditor.agentToggle(), nullptr);
    cardEditor.show();
    QTest::keyClick(&cardEditor, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

// The title wraps rather than being cut when the agents' symbol takes room
// beside it; every line of it shows, light and dark, at any width.
TEST(VaultDetail, TheTitleShowsWholeBesideTheAgentSymbol)
{
    VaultItem i = login(QStringLiteral("Banco de pruebas"), QStringLiteral("abcd"));
    i.agentAccess = true;
    Board board;
    // Optional: with the variable unset the string is empty and no pictures are written; the
    // checks run either way.
    const QString dir = qEnvironmentVariable("QV_RENDER_DIR");
    const struct
    {
        const char* name;
        QPalette palette;
    } looks[] = {{"light", Palettes::light()}, {"dark", Palettes::dark()}};
    for (const auto& look : looks) {
        QApplication::setPalette(look.palette);
        for (const int width : {300, 420, 640}) {
            VaultDetail detail(i, {}, {}, board.board());
            detail.resize(width, 420);
            detail.show();
            // Lets the layout and the show events run, as sizes and positions are not settled
            // before that.
            QApplication::processEvents();
            ASSERT_NE(detail.agentMark(), nullptr);
            QLabel* title = nullptr;
            // The title label is found by its text, which must therefore match the item's title
            // exactly.
            for (QLabel* l : detail.findChildren<QLabel*>())
                if (l->text() == i.title)
                    title = l;
            ASSERT_NE(title, nullptr);
            // heightForWidth() gives the height the wrapped text needs at the label's current
            // width; a smaller label would cut off a line.
            EXPECT_GE(title->height(), title->heightForWidth(title->width())) << width;
            EXPECT_GT(title->width(), 0);
            // The symbols and buttons do not cover it.
            EXPECT_LE(title->geometry().right(), detail.agentMark()->mapTo(title->parentWidget(), QPoint(0, 0)).x())
                << width;
            // One picture per palette, at the middle width only: vault-detail-light.png and
            // vault-detail-dark.png.
            if (!dir.isEmpty() && width == 420)
                detail.grab().save(
                    QDir(dir).filePath(QStringLiteral("vault-detail-%1.png").arg(QLatin1String(look.name))));
        }
    }
    // The palette belongs to the whole application, so the dark one set last must not carry over
    // into later tests.
    QApplication::setPalette(QPalette());
}
