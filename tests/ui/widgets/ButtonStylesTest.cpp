// SPDX-License-Identifier: GPL-3.0-or-later
// The button looks in every state, checked on grabs and rendered to
// buttons-light.png and buttons-dark.png in the build folder.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "Palettes.h"
#include "Sandbox.h"
#include "ui/widgets/BlueButtonStyle.h"
#include "ui/widgets/BlueLook.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Symbols.h"

namespace {

// A button shown in a window of the palette, forced into a state.
struct Shown
{
    QWidget window;
    // The window is its parent and deletes it, so this pointer stays valid as long as the Shown
    // object does and must not be deleted separately.
    StyledButton* button;

    // Content and state are set before the window is shown, and the hover comes last as an event.
    // The text or icon has to be in place before the resize, because sizeHint() is what gives the
    // button its size.
    Shown(ButtonStyle style, const ButtonState& state, const QPalette& palette, const QString& text = QString())
    {
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        button = new StyledButton(style, &window);
        // The editor style takes a title and the other styles take an icon, so the text argument
        // has no effect for the icon styles. An empty text falls back on the default title.
        if (style == ButtonStyle::EditorButtonStyle)
            button->setText(text.isEmpty() ? QStringLiteral("Abrir en el editor") : text);
        else
            button->setIcon(Symbols::icon(QStringLiteral("sidebar.right")));
        button->setAccessibleName(QStringLiteral("Editor"));
        button->setActive(state.active);
        button->setEnabled(state.enabled);
        button->setDown(state.pressed);
        button->move(10, 10);
        button->resize(button->sizeHint());
        // With the button at (10, 10), the extra 20 leaves a margin of 10 on each side.
        window.resize(button->width() + 20, button->height() + 20);
        window.show();
        // No real pointer moves in the test, so hovering is a made-up enter event. sendEvent()
        // delivers it before returning, so a grab taken right afterwards already sees the button
        // hovered.
        if (state.hover) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(button, &enter);
        }
    }

    // Renders the button anew at each call, so the picture shows its state at that moment. Widget
    // coordinates are then used as image pixels, which holds at a device pixel ratio of 1.
    QImage image() const { return button->grab().toImage(); }
    // The point counts from the frame's top left corner, not the widget's, because the widget also
    // has room for the shadow around the frame. A point past the frame's size therefore lands on
    // the shadow.
    QColor at(QPoint framePoint) const { return image().pixelColor(button->frame().topLeft() + framePoint); }
};

// Sum of the differences in red, green and blue, from 0 for equal colours to 765 between black and
// white. Alpha is left out. The tolerances in these tests are in this unit.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour expected when top is painted at alpha on an opaque base; top's own alpha is not used.
// Black over white at 0.09 leaves 0.91 of white, or 232 in each channel.
QColor over(const QColor& base, QColor top, qreal alpha)
{
    return QColor::fromRgbF(float(top.redF() * alpha + base.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + base.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + base.blueF() * (1 - alpha)));
}

} // namespace

TEST(ButtonStyles, FrameSizes)
{
    struct Case
    {
        ButtonStyle style;
        QSize frame;
    };
    const Case cases[] = {{ButtonStyle::IconButtonStyle, {30, 26}}, {ButtonStyle::BlueIconButtonStyle, {34, 28}}};
    for (const Case& c : cases) {
        StyledButton button(c.style);
        button.resize(button.sizeHint());
        // The size hint includes the shadow's room, so it is the frame that is compared with the
        // design size, not the widget.
        EXPECT_EQ(button.frame().size(), c.frame);
    }
    // One line whatever the title's length, 12 and 6 of padding.
    StyledButton shortTitle(ButtonStyle::EditorButtonStyle);
    shortTitle.setText(QStringLiteral("Ir"));
    StyledButton longTitle(ButtonStyle::EditorButtonStyle);
    longTitle.setText(QStringLiteral("Continuar la sesión pendiente en la carpeta del proyecto"));
    EXPECT_EQ(shortTitle.sizeHint().height(), longTitle.sizeHint().height());
    // Taking the shadow's room off the hint leaves the frame's width: the title's advance plus 12
    // on each side. A title 300 pixels wide needs a frame of 324.
    EXPECT_EQ(longTitle.sizeHint().width() - StyledButton::shadowRoom(ButtonStyle::EditorButtonStyle).left()
                  - StyledButton::shadowRoom(ButtonStyle::EditorButtonStyle).right(),
              QFontMetrics(longTitle.font()).horizontalAdvance(longTitle.text()) + 24);
}

// The background is modelled as the text colour laid over the window colour, with an opacity that
// depends on the state.
TEST(ButtonStyles, IconButtonBackgroundByState)
{
    const QPalette palette = Palettes::light();
    const QColor window = palette.color(QPalette::Window);
    const QColor primary = palette.color(QPalette::WindowText);
    struct Case
    {
        const char* name;
        ButtonState state;
        qreal level;
    };
    // The state's fields come in the order active, pressed, hover, enabled. A disabled button
    // keeps its hover level but is dimmed as a whole to 35 %, so 0.09 becomes 0.0315.
    const Case cases[] = {
        {"rest", {false, false, false, true}, 0.0},
        {"hover", {false, false, true, true}, 0.09},
        {"active", {true, false, false, true}, 0.09},
        {"pressed", {false, true, false, true}, 0.16},
        {"disabled hover", {false, false, true, false}, 0.09 * 0.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown(ButtonStyle::IconButtonStyle, c.state, palette);
        // The disabled case expects true here as well: the button records the hover whether or not
        // it is enabled.
        EXPECT_EQ(shown.button->isHovered(), c.state.hover);
        // A corner of the frame, inside the rounded shape, away from the glyph.
        EXPECT_LE(distance(shown.at({4, 13}), over(window, primary, c.level)), 6);
    }
    // The whole rectangle takes the click, not only the glyph.
    Shown shown(ButtonStyle::IconButtonStyle, {}, palette);
    // A disabled button emits no clicked(), so this part also relies on a default ButtonState
    // being enabled.
    QSignalSpy clicked(shown.button, &QAbstractButton::clicked);
    QTest::mouseClick(shown.button, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.size(), 1);
}

TEST(ButtonStyles, BlueIconButtonActiveDisabledAndPressed)
{
    const QPalette palette = Palettes::light();
    const QColor window = palette.color(QPalette::Window);
    // The first stop is the gradient's colour at the very top; false asks for the look that is not
    // pressed.
    const QColor top = BlueLook::fill(false).stops().first().second;
    // Active: the blue gradient near the top edge.
    Shown active(ButtonStyle::BlueIconButtonStyle, {true, false, false, true}, palette);
    // Half way across the 34 pixel frame and three rows down, the gradient has already moved a
    // little from its first stop, hence the wide tolerance.
    EXPECT_LE(distance(active.at({17, 3}), top), 30);
    // Disabled: the same colours at 40 %.
    Shown disabled(ButtonStyle::BlueIconButtonStyle, {true, false, false, false}, palette);
    // The expected colour starts from the pixel the active button really painted, not from the
    // gradient's table. The gradient's drift cancels out and the tolerance can be tight.
    EXPECT_LE(distance(disabled.at({17, 3}), over(window, active.at({17, 3}), 0.4)), 8);
    // The blue shadow below the frame, gone while pressed.
    Shown pressed(ButtonStyle::BlueIconButtonStyle, {true, true, false, true}, palette);
    // The frame is 28 high, so its rows are 0 to 27 and row 29 is the second one beneath it, where
    // only window and shadow can show.
    const QPoint below(17, 29);
    EXPECT_GT(distance(active.at(below), window), 15);
    // More blue than red tells a tinted shadow from a plain grey one, which the distance alone
    // would accept.
    EXPECT_GT(active.at(below).blue(), active.at(below).red());
    EXPECT_LE(distance(pressed.at(below), window), 3);
}

TEST(ButtonStyles, EditorButtonOrangeBorderOnlyWhenActive)
{
    const QPalette palette = Palettes::light();
    Shown plain(ButtonStyle::EditorButtonStyle, {false, false, false, true}, palette);
    Shown active(ButtonStyle::EditorButtonStyle, {true, false, false, true}, palette);
    // Row 0 of the frame is the border itself. Both buttons have the same style and title, so one
    // point serves for the two.
    const QPoint edge(plain.button->frame().width() / 2, 0);
    const QColor a = active.at(edge);
    const QColor p = plain.at(edge);
    // Orange has far more red than blue, while a neutral border has nearly equal amounts.
    // Comparing the channels avoids tying the test to an exact shade.
    EXPECT_GT(a.red(), a.blue() + 60);
    EXPECT_LT(std::abs(p.red() - p.blue()), 12);
}

// Draws a sheet per palette, with a column for each state and a row for each style. No pixel is
// compared: the test fails only when the grab is null.
TEST(ButtonStyles, EveryStateRendered)
{
    // Runs in parallel with names, and the loops below count to a literal 6. A new state needs an
    // entry in both arrays and a higher bound; a new style likewise needs the bound of 4 raised.
    const ButtonState states[] = {
        {false, false, false, true}, {false, false, true, true}, {false, true, false, true},
        {true, false, false, true},  {true, true, false, true},  {true, false, false, false},
    };
    const char* names[] = {"reposo", "encima", "pulsado", "activo", "activo pulsado", "desactivado"};
    for (bool dark : {false, true}) {
        const QPalette palette = dark ? Palettes::dark() : Palettes::light();
        QWidget sheet;
        sheet.setPalette(palette);
        sheet.setAutoFillBackground(true);
        auto* grid = new QGridLayout(&sheet);
        grid->setHorizontalSpacing(18);
        grid->setVerticalSpacing(10);
        for (int i = 0; i < 6; ++i) {
            auto* label = new QLabel(QString::fromUtf8(names[i]), &sheet);
            label->setTextFormat(Qt::PlainText);
            grid->addWidget(label, 0, i, Qt::AlignCenter);
        }
        const ButtonStyle styles[] = {ButtonStyle::IconButtonStyle, ButtonStyle::BlueIconButtonStyle,
                                      ButtonStyle::EditorButtonStyle, ButtonStyle::BlueButtonStyle};
        // Buttons to hover are collected here because their enter events are sent once the sheet
        // is shown and its layout has placed them.
        QList<StyledButton*> hovered;
        for (int s = 0; s < 4; ++s) {
            for (int i = 0; i < 6; ++i) {
                auto* button = new StyledButton(styles[s], &sheet);
                if (styles[s] == ButtonStyle::EditorButtonStyle || styles[s] == ButtonStyle::BlueButtonStyle)
                    button->setText(QStringLiteral("Abrir"));
                else
                    button->setIcon(
                        Symbols::icon(s == 0 ? QStringLiteral("doc.text") : QStringLiteral("rectangle.split.2x1")));
                button->setActive(states[i].active);
                button->setEnabled(states[i].enabled);
                button->setDown(states[i].pressed);
                if (states[i].hover)
                    hovered.append(button);
                // Row 0 holds the state names, so style s goes in row s + 1. The sheet is the
                // parent and deletes the buttons at the end of each palette's pass.
                grid->addWidget(button, s + 1, i, Qt::AlignCenter);
            }
        }
        sheet.show();
        for (StyledButton* button : hovered) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(button, &enter);
        }
        const QImage image = sheet.grab().toImage();
        ASSERT_FALSE(image.isNull());
        image.save(QStringLiteral(QV_BINARY_DIR "/buttons-%1.png")
                       .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
}

TEST(ButtonStyles, BlueButtonWholeTitleAndEasedPress)
{
    QWidget window;
    window.setPalette(Palettes::light());
    auto* button = new StyledButton(ButtonStyle::BlueButtonStyle, &window);
    button->setText(QStringLiteral("Activar huella en este equipo"));
    button->move(10, 10);
    button->resize(button->sizeHint());
    window.resize(button->width() + 20, button->height() + 20);
    window.show();
    // One whole line: 14 left and right, 6 above and below.
    const QFontMetrics metrics(button->font());
    // The metrics come from the button's own font, which is DemiBold. Measuring with the default
    // font would give another width.
    EXPECT_EQ(button->frame().size(), QSize(metrics.horizontalAdvance(button->text()) + 28, metrics.height() + 12));
    EXPECT_EQ(button->font().weight(), QFont::DemiBold);

    // The frame has 6 pixels of padding above the title, so a point 3 below its top edge meets the
    // fill and not the letters.
    const QPoint top(button->frame().center().x(), button->frame().top() + 3);
    // Grabs again at each call, which lets the waits below follow the colour as it changes.
    const auto colourAt = [&] { return button->grab().toImage().pixelColor(top); };
    const QColor normal = BlueLook::fill(false).stops().first().second;
    const QColor pressed = BlueLook::fill(true).stops().first().second;
    EXPECT_LE(distance(colourAt(), normal), 40);
    // The 0.12 s ease-out runs on the event loop: wait for where it ends.
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    // qWaitFor() runs the event loop that drives the easing and returns once the colour is close
    // enough. The 20 seconds are a ceiling for slow machines, not the time expected.
    EXPECT_TRUE(QTest::qWaitFor([&] { return distance(colourAt(), pressed) <= 40; }, 20000));
    // Unlike the wait, which only yields true or false, this reports the distance reached when it
    // fails.
    EXPECT_LE(distance(colourAt(), pressed), 40);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return distance(colourAt(), normal) <= 40; }, 20000));
    EXPECT_LE(distance(colourAt(), normal), 40);
}

TEST(ButtonStyles, TheBlueLookOnAnyButtonEasesItsPress)
{
    QWidget window;
    window.setPalette(Palettes::light());
    auto* button = new QPushButton(QStringLiteral("Nueva sesión"), &window);
    BlueButtonStyle* look = BlueButtonStyle::apply(button);
    // of() has to find the very style object that apply() put on the button, since the rest of the
    // test reads the press through it.
    ASSERT_EQ(BlueButtonStyle::of(button), look);
    window.resize(button->width() + 20, button->height() + 20);
    window.show();
    const QPoint middle = button->rect().center();
    const QPoint top(middle.x(), 3 + 4);
    const auto colourAt = [&] { return button->grab().toImage().pixelColor(top); };
    const QColor normal = BlueLook::fill(false).stops().first().second;
    const QColor pressed = BlueLook::fill(true).stops().first().second;
    // The amount goes from 0.0 at rest to 1.0 when fully pressed. The exact comparisons below need
    // the easing to end precisely on those values.
    EXPECT_EQ(look->pressAmount(), 0.0);

    // Mouse and keyboard presses both ease in from rest and back out.
    QTest::mousePress(button, Qt::LeftButton, {}, middle);
    // The press may only start the easing, not jump ahead: the amount is still 0.0 until the event
    // loop moves it.
    EXPECT_EQ(look->pressAmount(), 0.0);
    ASSERT_TRUE(waitFor([&] { return look->pressAmount() == 1.0; }, 20000)) << look->pressAmount();
    EXPECT_LE(distance(colourAt(), pressed), 60);
    QTest::mouseRelease(button, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(waitFor([&] { return look->pressAmount() == 0.0; }, 20000)) << look->pressAmount();
    EXPECT_LE(distance(colourAt(), normal), 60);

    button->setFocus();
    // Space presses a push button while it is held. Separate press and release events leave time
    // for the amount to reach 1.0 in between, which a single key click would not.
    QTest::keyPress(button, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return look->pressAmount() == 1.0; }, 20000)) << look->pressAmount();
    QTest::keyRelease(button, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return look->pressAmount() == 0.0; }, 20000)) << look->pressAmount();
}
