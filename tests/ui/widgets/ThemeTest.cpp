// SPDX-License-Identifier: GPL-3.0-or-later
#include <functional>

#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "Palettes.h"
#include "ui/widgets/Theme.h"

namespace {

using Entry = std::pair<const char*, const Theme::Colour& (*)()>;

// Pairs a name for failure messages with the function that returns the colour. The position in
// this list also fixes the stripe where the colour is painted. The list is built on the first
// call, and a new colour needs an entry here as well as a new count in the test below.
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> all = {
        {"editorBackground", Theme::editorBackground},
        {"gutterBackground", Theme::gutterBackground},
        {"barBackground", Theme::barBackground},
        {"minimapBackground", Theme::minimapBackground},
        {"hairline", Theme::hairline},
        {"guide", Theme::guide},
        {"selection", Theme::selection},
        {"match", Theme::match},
        {"viewportFill", Theme::viewportFill},
        {"viewportStroke", Theme::viewportStroke},
        {"text", Theme::text},
        {"gutterText", Theme::gutterText},
        {"gutterCurrent", Theme::gutterCurrent},
        {"keyword", Theme::keyword},
        {"string", Theme::string},
        {"number", Theme::number},
        {"comment", Theme::comment},
        {"tag", Theme::tag},
    };
    return all;
}

// Paints every palette colour as a stripe, each resolved when painted.
class Stripes : public QWidget
{
protected:
    // Some colours are translucent, so the stripes go over solid black, which makes the result
    // computable. Stripe i covers x from 10 * i to 10 * i + 9.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        for (std::size_t i = 0; i < entries().size(); ++i)
            p.fillRect(QRect(int(i) * 10, 0, 10, height()), entries()[i].second().in(this));
    }
};

QColor over(const QColor& base, const QColor& top)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)),
                            float(top.greenF() * a + base.greenF() * (1 - a)),
                            float(top.blueF() * a + base.blueF() * (1 - a)));
}

} // namespace

TEST(Theme, EighteenColoursFollowThePaletteOfTheWidgetDrawn)
{
    // Guards the table above: a colour added or dropped there has to change this number too.
    ASSERT_EQ(entries().size(), 18u);
    struct Case
    {
        const char* name;
        QPalette palette;
        bool dark;
    };
    // The widget's own palette decides, whatever the application's is.
    const Case cases[] = {
        {"dark widget", Palettes::dark(), true},
        {"light widget", Palettes::light(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stripes stripes;
        stripes.setPalette(c.palette);
        stripes.resize(int(entries().size()) * 10, 10);
        // grab() runs paintEvent() without the widget being shown. The palette and size have to be
        // set by then, because in(this) reads the palette while painting.
        const QImage image = stripes.grab().toImage();
        for (std::size_t i = 0; i < entries().size(); ++i) {
            SCOPED_TRACE(entries()[i].first);
            const Theme::Colour& colour = entries()[i].second();
            const QColor expected = over(Qt::black, c.dark ? colour.dark() : colour.light());
            // Samples the middle of the stripe, away from its neighbours: stripe 4 covers 40 to 49
            // and is read at 45.
            const QColor got = image.pixelColor(int(i) * 10 + 5, 5);
            // One step of tolerance covers the different rounding of the painter and of over().
            EXPECT_NEAR(got.red(), expected.red(), 1);
            EXPECT_NEAR(got.green(), expected.green(), 1);
            EXPECT_NEAR(got.blue(), expected.blue(), 1);
        }
    }
}

TEST(Theme, ValuesOfTheTable)
{
    struct Case
    {
        const Theme::Colour& colour;
        QColor light;
        QColor dark;
    };
    const Case cases[] = {
        {Theme::editorBackground(), QColor::fromRgbF(0.99f, 0.99f, 0.99f), QColor::fromRgbF(0.17f, 0.17f, 0.17f)},
        {Theme::hairline(), QColor::fromRgbF(0, 0, 0, 0.10f), QColor::fromRgbF(1, 1, 1, 0.06f)},
        {Theme::selection(), QColor::fromRgbF(0.70f, 0.82f, 1.00f), QColor::fromRgbF(0.25f, 0.38f, 0.62f)},
        {Theme::keyword(), QColor::fromRgbF(0.78f, 0.10f, 0.40f), QColor::fromRgbF(0.99f, 0.47f, 0.66f)},
        {Theme::tag(), QColor::fromRgbF(0.00f, 0.42f, 0.66f), QColor::fromRgbF(0.45f, 0.80f, 0.95f)},
    };
    for (const Case& c : cases) {
        // An exact match, alpha included. QColor keeps 16 bits per channel, so a table written in
        // 8-bit values would not compare equal to these fractions.
        EXPECT_EQ(c.colour.light(), c.light);
        EXPECT_EQ(c.colour.dark(), c.dark);
    }
    // A palette that is neither clearly light nor dark counts as light.
    QPalette grey;
    // Sets just the window colour, half way between black and white; the text is then expected in
    // its light variant.
    grey.setColor(QPalette::Window, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Theme::text().in(grey), Theme::text().light());
    // The code font: monospaced, 12.5 device-independent pixels.
    EXPECT_TRUE(QFontInfo(Theme::codeFont()).fixedPitch());
    // Turns points into pixels at 96 per inch: 9.375 pt * 96 / 72 = 12.5. QFontInfo describes the
    // font really found, whose size may differ slightly from the one requested, hence the
    // tolerance of half a pixel.
    EXPECT_NEAR(QFontInfo(Theme::codeFont()).pointSizeF() * 96.0 / 72.0, 12.5, 0.5);
}
