// SPDX-License-Identifier: GPL-3.0-or-later
// The prompter's questions are window-modal alerts that answer later, with
// the button's index, -1 for Escape or a window that went away.
#include <functional>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "Sandbox.h"
#include "ui/widgets/Prompter.h"

using namespace Qt::StringLiterals;

namespace {

// Finds the visible message box whose parent is the given window, or null if there is none. Boxes
// already closed but not yet deleted are passed over, which matters when several questions follow
// one another on the same window.
QMessageBox* alertOf(QWidget* window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->parentWidget() == window)
            return box;
    return nullptr;
}

TEST(Prompter, AQuestionReturnsAtOnceAndAnswersWithTheButton)
{
    QWidget window;
    window.show();
    const QStringList buttons{u"Mover a la papelera"_s, u"Cancelar & salir"_s};
    struct Case
    {
        int press; // -2: Escape
        int expected;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{-2, -1}}) {
        std::optional<int> answer;
        // The callback writes to a local of this loop pass, so the pass must not end before the
        // answer comes; the wait below sees to that.
        Prompter::ask(&window, u"¿Eliminar <b>esta</b> sesión?"_s, u"Se puede recuperar."_s, buttons,
                      [&](int a) { answer = a; });
        EXPECT_FALSE(answer.has_value()); // nothing waited for it
        QMessageBox* box = alertOf(&window);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        // Plain text shows the <b> in the question as typed instead of turning it into bold.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_FALSE(box->iconPixmap().isNull()) << "an alert without its icon";
        EXPECT_EQ(box->buttons().size(), 2);
        if (c.press >= 0) {
            // Buttons are matched by accessible name, which holds the title as given. In a
            // button's text an & marks a shortcut key, so "Cancelar & salir" might not compare
            // equal there.
            for (QAbstractButton* b : box->buttons())
                if (b->accessibleName() == buttons.at(c.press))
                    b->click();
        } else {
            QTest::keyClick(box, Qt::Key_Escape);
        }
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
    }
}

TEST(Prompter, AWindowThatGoesAwayAnswersMinusOne)
{
    // On the heap, so that it can be deleted while its question is still open.
    auto* window = new QWidget;
    window->show();
    std::optional<int> answer;
    Prompter::ask(window, u"¿Seguro?"_s, QString(), {u"Sí"_s, u"No"_s}, [&](int a) { answer = a; });
    ASSERT_TRUE(alertOf(window));
    delete window;
    // Read straight after the delete, with no event loop in between. The comparison also fails if
    // no answer came, as an empty optional never equals a number.
    EXPECT_EQ(answer, -1);
}

TEST(Prompter, PanelsAreWindowModalAndCancellingGivesNothing)
{
    QWidget window;
    window.show();
    // The outer optional tells whether the callback ran, the inner one whether a path was chosen.
    // Cancelling has to fill the outer and leave the inner empty.
    std::optional<std::optional<QString>> got;
    Prompter::openFile(&window, u"Elige el archivo"_s, u"Importar"_s, {u"ZIP (*.zip)"_s},
                       [&](const std::optional<QString>& p) { got = p; });
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
            dialog = d;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    dialog->reject();
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_FALSE(got->has_value());
}

// Panels start in the folder asked for when it exists, else in the home,
// never in the working folder; the folder panel names its accept button.
TEST(Prompter, PanelsOpenInTheirFolderOrTheHome)
{
    QWidget window;
    window.show();
    const QString home = QDir::homePath();
    const QString projects = Sandbox::current().root() + u"/proyectos"_s;
    ASSERT_TRUE(QDir().mkpath(projects));
    // Moves the working folder away from the home, so a panel that started there would be noticed.
    QDir::setCurrent(QDir::tempPath());
    // Returns the visible file dialog or null, so it serves both to find the panel and to wait
    // until it has gone.
    const auto shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                return d;
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires.
        return static_cast<QFileDialog*>(nullptr);
    };
    struct Case
    {
        std::function<void()> open;
        QString folder;
        QString accept;
    };
    const auto ignore = [](const std::optional<QString>&) {};
    // In turn: no folder, one that does not exist, one that does, a save path with its folder, and
    // a bare file name. An empty accept text means that the label is not checked.
    const Case cases[] = {
        {[&] { Prompter::openFile(&window, u"Abre"_s, u"Ver"_s, {}, ignore); }, home, u"Ver"_s},
        {[&] { Prompter::openFile(&window, u"Abre"_s, u"Ver"_s, {}, ignore, u"/no/existe"_s); }, home, u"Ver"_s},
        {[&] { Prompter::folder(&window, u"Elige"_s, u"Elegir"_s, ignore, projects); }, projects, u"Elegir"_s},
        {[&] { Prompter::saveFile(&window, u"Guarda"_s, projects + u"/a.md"_s, {}, u"md"_s, ignore); }, projects,
         QString()},
        {[&] { Prompter::saveFile(&window, u"Guarda"_s, u"a.md"_s, {}, u"md"_s, ignore); }, home, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        c.open();
        QFileDialog* dialog = shown();
        ASSERT_TRUE(dialog);
        // Canonical paths resolve symbolic links, so a folder reached through a link still
        // compares equal.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(c.folder).canonicalPath());
        if (!c.accept.isEmpty()) {
            EXPECT_EQ(dialog->labelText(QFileDialog::Accept), c.accept);
        }
        dialog->reject();
        // The next case must not begin while this panel is visible, or shown() could return the
        // old one.
        ASSERT_TRUE(waitFor([&] { return !shown(); }));
    }
}

TEST(Prompter, InstalledAnswersComeFromTheTableAfterTheCall)
{
    auto answers = std::make_shared<Prompter::Answers>();
    answers->button = [](const QString& message, const QStringList&) { return message == u"¿Reiniciar?"_s ? 0 : 1; };
    // Only the "save" kind gets a path; the folder question gets nothing, as if it had been
    // cancelled.
    answers->path = [](const QString& kind, const QString&) {
        return kind == u"save"_s ? std::optional<QString>(u"/tmp/x.md"_s) : std::nullopt;
    };
    Prompter::install(answers);
    std::optional<int> answer;
    std::optional<std::optional<QString>> saved, folder;
    Prompter::ask(nullptr, u"¿Reiniciar?"_s, QString(), {u"Reiniciar"_s, u"Cancelar"_s}, [&](int a) { answer = a; });
    Prompter::saveFile(nullptr, u"Guardar"_s, u"x.md"_s, {}, u"md"_s, [&](const auto& p) { saved = p; });
    Prompter::folder(nullptr, u"Carpeta"_s, [&](const auto& p) { folder = p; });
    // The table's answers also wait until the call has returned, so callers meet the same order as
    // with real dialogs.
    EXPECT_FALSE(answer.has_value());
    // Tests the outer optionals, so the folder counts as answered although its inner value is
    // empty.
    ASSERT_TRUE(waitFor([&] { return answer && saved && folder; }));
    EXPECT_EQ(*answer, 0);
    EXPECT_EQ(*saved, u"/tmp/x.md"_s);
    EXPECT_FALSE(folder->has_value());
    // The table is shared by the whole process, so it is taken out again when the test ends.
    Prompter::install(nullptr);
}

} // namespace
