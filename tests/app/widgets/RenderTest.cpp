// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window with its "Archivo" menu open, light and dark,
// into the build folder (app-main-menu-claro.png, app-main-menu-oscuro.png)
// for a reviewer to look at.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPainter>
#include <QTest>

#include "AppShellSupport.h"
#include <QVBoxLayout>

#include "ui/widgets/AppearanceMode.h"
#include "sidebar/widgets/ChatGPTHelp.h"
#include "mainwindow/widgets/SessionWindow.h"
#include "preferences/widgets/SettingsView.h"
#include "preferences/widgets/FeedbackView.h"
#include "preferences/widgets/LicensesView.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

// An open menu is a top-level window of its own, so a grab of the main window leaves it out. Two
// grabs are taken and the menu's is painted over the window's, at the place it has on the screen.
QImage withMenuOpen(QMainWindow* window, QMenu* menu, QWidget* anchor)
{
    QImage image = window->grab().toImage();
    // popup() returns at once, where exec() would block until the menu closed; the wait below
    // gives it time to be laid out and painted.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    QTest::qWait(50);
    const QImage popup = menu->grab().toImage();
    QPainter p(&image);
    // A popup's pos() is in screen coordinates, hence the mapping back. Whatever hangs over the
    // window's edge is cut off, so the image keeps the window's size.
    p.drawImage(window->mapFromGlobal(menu->pos()), popup);
    p.end();
    menu->hide();
    return image;
}

// Averages HSL lightness, 0 for black to 1 for white, over every seventh pixel both ways: 1000 ×
// 600 pixels give 143 × 86 = 12298 samples.
double meanLightness(const QImage& image)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7, ++n)
            sum += QColor(image.pixel(x, y)).lightnessF();
    // A null image has no pixels and yields 0, which would pass for dark; the callers rule it out
    // first.
    return n ? sum / n : 0;
}

TEST(Render, TheMainWindowWithItsFileMenuLightAndDark)
{
    // Installed before the app is built and removed only after it is destroyed, so it is in place
    // for the app's whole life.
    Prompter::install(std::make_shared<Prompter::Answers>());
    auto app = std::make_unique<QuorvantelApp>();
    ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
    app->handle({});
    SessionWindow* w = app->scenes().mainWindow();
    w->resize(1000, 600);
    QMenu* file = menuNamed(w, u"Archivo"_s);
    ASSERT_TRUE(file);
    QWidget* bar = w->menuBar();
    for (const auto& [mode, name] : {std::pair{u"light"_s, u"claro"_s}, std::pair{u"dark"_s, u"oscuro"_s}}) {
        AppearanceMode::apply(mode);
        QTest::qWait(50);
        const QImage image = withMenuOpen(w, file, bar);
        ASSERT_FALSE(image.isNull());
        // size() counts device pixels: at a ratio of 2 the image is 2000 × 1200, and the division
        // brings back 1000 × 600.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(1000, 600));
        // The gap between the bounds is deliberate: a mean of 0.5, as from a half-switched window,
        // fails in both modes.
        EXPECT_TRUE(mode == u"dark"_s ? meanLightness(image) < 0.4 : meanLightness(image) > 0.6);
        image.save(QStringLiteral(QV_BINARY_DIR "/app-main-menu-") + name + u".png"_s);
    }
    app.reset();
    Prompter::install(nullptr);
}

// The notice alert and the ChatGPT help block (notice-*.png, chatgpt-help-*.png).
TEST(Render, TheNoticeAndTheChatGPTHelpLightAndDark)
{
    Prompter::install(std::make_shared<Prompter::Answers>());
    auto app = std::make_unique<QuorvantelApp>();
    ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
    app->handle({});
    for (const auto& [mode, name] : {std::pair{u"light"_s, u"claro"_s}, std::pair{u"dark"_s, u"oscuro"_s}}) {
        AppearanceMode::apply(mode);
        app->store().postWarning(u"No se pudo guardar la exportación: disco lleno."_s);
        ASSERT_TRUE(waitFor([&] { return shownAlert(app->scenes().mainWindow()) != nullptr; }));
        QTest::qWait(50);
        const QImage alert = shownAlert(app->scenes().mainWindow())->grab().toImage();
        EXPECT_FALSE(alert.isNull());
        alert.save(QStringLiteral(QV_BINARY_DIR "/notice-") + name + u".png"_s);
        app->store().dismissNotice();
        // Without this wait the dark round could find the light round's alert still up and save
        // that.
        ASSERT_TRUE(waitFor([&] { return shownAlert(app->scenes().mainWindow()) == nullptr; }));

        QWidget frame;
        auto* layout = new QVBoxLayout(&frame);
        // The layout makes the frame its parent, so the block dies with the frame at the end of
        // each round, before the store it was given.
        layout->addWidget(new ChatGPTHelp(app->store()));
        frame.resize(460, frame.sizeHint().height());
        frame.show();
        QTest::qWait(20);
        const QImage help = frame.grab().toImage();
        EXPECT_FALSE(help.isNull());
        help.save(QStringLiteral(QV_BINARY_DIR "/chatgpt-help-") + name + u".png"_s);
    }
    app.reset();
    Prompter::install(nullptr);
}

// The preferences (the window and the whole form), About, the feedback
// form and the notices sheet, light and dark (preferences-*.png,
// preferences-full-*.png, about-*.png, feedback-*.png, licenses-*.png).
TEST(Render, ThePreferencesAboutFeedbackAndNoticesLightAndDark)
{
    Prompter::install(std::make_shared<Prompter::Answers>());
    auto app = std::make_unique<QuorvantelApp>();
    ASSERT_TRUE(waitFor([&] { return !app->store().loading(); }, 120000));
    for (const auto& [mode, name] : {std::pair{u"light"_s, u"claro"_s}, std::pair{u"dark"_s, u"oscuro"_s}}) {
        AppearanceMode::apply(mode);
        QWidget* settings = app->scenes().open(u"settings"_s);
        QWidget* about = app->scenes().open(u"about"_s);
        QWidget* feedback = app->scenes().open(u"feedback"_s);
        QTest::qWait(50);
        // A failed ASSERT returns from the lambda only; the test carries on with the next image.
        // "about" in light mode becomes about-claro.png.
        const auto save = [&](QWidget* w, const QString& file) {
            const QImage image = w->grab().toImage();
            ASSERT_FALSE(image.isNull());
            EXPECT_TRUE(mode == u"dark"_s ? meanLightness(image) < 0.45 : meanLightness(image) > 0.55)
                << file.toStdString();
            image.save(QStringLiteral(QV_BINARY_DIR "/") + file + u'-' + name + u".png"_s);
        };
        save(settings, u"preferences"_s);
        auto* scroll = settings->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        QWidget* whole = scroll->widget();
        // Grown to its full height, the form is grabbed whole instead of just the part the scroll
        // area shows. This alters the open window, so the plain preferences image is saved first.
        whole->resize(whole->width(), whole->sizeHint().height());
        save(whole, u"preferences-full"_s);
        save(about, u"about"_s);
        save(feedback, u"feedback"_s);
        // With a message and the line of a refused address.
        auto* form = feedback->findChild<FeedbackView*>();
        form->messageEdit()->setPlainText(u"La lista no se actualiza después de borrar una sesión."_s);
        // Nothing follows the @, so the click gets the address refused.
        form->emailEdit()->setText(u"ana@"_s);
        form->sendButton()->click();
        QTest::qWait(20);
        save(feedback, u"feedback-aviso"_s);
        QTest::mouseClick(settings->findChild<SettingsView*>()->licensesButton(), Qt::LeftButton);
        // Looked up straight after the click, so the sheet has to open without blocking.
        auto* sheet = settings->findChild<LicensesView*>();
        ASSERT_TRUE(sheet);
        QTest::qWait(20);
        save(sheet, u"licenses"_s);
        sheet->close();
        for (QWidget* w : {settings, about, feedback})
            w->close();
        // qWait also carries out deferred deletions, so widgets that delete themselves on closing
        // are gone before the next round.
        QTest::qWait(20);
    }
    app.reset();
    Prompter::install(nullptr);
}

} // namespace
