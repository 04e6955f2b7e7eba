// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "Palettes.h"
#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "usage/FormatTokens.h"
#include "usage/UsageStore.h"
#include "usage/widgets/UsagePill.h"
#include "usage/widgets/UsageToolbarButton.h"

// The toolbar's pills over a real usage store reading real files of the
// sandbox: a Claude transcript, Codex rollouts and the Claude capture file.

using namespace Qt::StringLiterals;

namespace {

QByteArray iso(const QDateTime& d)
{
    return d.toUTC().toString(Qt::ISODateWithMs).toUtf8();
}

void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The capture file lies outside the Claude folder and has to go by itself; left behind, it would
// still give the Claude pill a limit in a test that wants none.
void clear()
{
    QDir(Paths::codexDir()).removeRecursively();
    QDir(Paths::claudeDir()).removeRecursively();
    QFile::remove(Paths::support() + u"/claude-limites.json"_s);
}

// The percentage may have decimals, as the threshold cases need. The renewal lies an hour ahead of
// the moment of the call.
QByteArray window(double percent, int minutes)
{
    return "{\"used_percent\":" + QByteArray::number(percent) + ",\"window_minutes\":" + QByteArray::number(minutes)
           + ",\"resets_at\":" + QByteArray::number(QDateTime::currentDateTime().addSecs(3600).toSecsSinceEpoch())
           + "}";
}

// One Codex rollout whose last reply reports these rate-limit windows.
void codexLimits(const QByteArray& primary, const QByteArray& secondary = "null")
{
    // The reply is five seconds old and sits in the folder of the local date. Without a second
    // window the JSON holds a bare null there, not an empty object.
    const QDateTime now = QDateTime::currentDateTime();
    write(Paths::codexDir() + u"/sessions/%1/rollout-t.jsonl"_s.arg(now.toString(u"yyyy/MM/dd"_s)),
          "{\"timestamp\":\"" + iso(now.addSecs(-5))
              + "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":"
                "{\"total_token_usage\":{\"input_tokens\":50,\"output_tokens\":10,\"total_tokens\":60},"
                "\"last_token_usage\":{\"input_tokens\":50,\"output_tokens\":10}},"
                "\"rate_limits\":{\"primary\":"
              + primary + ",\"secondary\":" + secondary + "}}}\n");
}

// Reads the sandbox afresh and waits for the new snapshot.
void reread(UsageStore& usage)
{
    // Connected before the refresh, then waited for in the event loop: when this returns without a
    // failure, the store has announced a snapshot since the call.
    QSignalSpy changed(&usage, &UsageStore::snapshotChanged);
    usage.refresh(true);
    ASSERT_TRUE(changed.wait(10000));
}

} // namespace

// Takes one shown button through readings on both sides of each threshold, checks everything the
// pill derives from the percentage, then watches the pulse that the last, hot case leaves running.
TEST(UsagePill, ThresholdTable)
{
    L10n::setLanguage(u"es"_s);
    struct Case
    {
        // The reading written to the rollout, followed by what the pill must make of it; `bar` is
        // a width out of a full 34.
        double percent;
        QString value;
        QString colour;
        double border;
        bool hot;
        double bar;
    };
    // Colour and heat go by the exact reading, the text by the rounded one: 69.9 reads "70 %" and
    // is still green, 84.99 reads "85 %" and is still orange. The bar is the same share of 34, so
    // 69.9 gives 23.766, but an empty reading keeps a width of 3. At 100 a word takes the place of
    // the number.
    const Case cases[] = {
        {0, u"0 %"_s, u"green"_s, 1, false, 3},
        {69.9, u"70 %"_s, u"green"_s, 1, false, 69.9 * 34 / 100},
        {70, u"70 %"_s, u"orange"_s, 2, false, 70 * 34 / 100.0},
        {84.99, u"85 %"_s, u"orange"_s, 2, false, 84.99 * 34 / 100},
        {85, u"85 %"_s, u"red"_s, 2, true, 85 * 34 / 100.0},
        {100, u"agotado"_s, u"red"_s, 2, true, 34},
    };
    // Store, button and pill are kept for all the cases, so each one also checks that the pill
    // follows a new snapshot and keeps nothing of the reading before.
    UsageStore usage;
    UsageToolbarButton button(usage);
    button.show();
    UsagePill* pill = button.pill(Family::openai);
    for (const Case& c : cases) {
        // Names the percentage in the failure messages of this round.
        SCOPED_TRACE(c.percent);
        clear();
        codexLimits(window(c.percent, 300));
        reread(usage);
        const UsagePills::Pill p = pill->pill();
        EXPECT_EQ(p.value, c.value);
        EXPECT_EQ(p.stateColour, c.colour);
        EXPECT_EQ(p.borderWidth, c.border);
        EXPECT_EQ(p.borderOpacity, 0.9);
        EXPECT_TRUE(p.showsBar);
        EXPECT_DOUBLE_EQ(p.barWidth, c.bar);
        EXPECT_EQ(p.hot, c.hot);
        // Hot: solid red, white text and bar, the triangle, and the pulse;
        // otherwise no animation runs at all.
        EXPECT_EQ(p.background, c.hot ? u"red"_s : c.colour);
        // The tint is faint while the pill is calm and solid once it is hot, which is why the text
        // and the bar change to white with it.
        EXPECT_EQ(p.backgroundOpacity, c.hot ? 1 : 0.18);
        EXPECT_EQ(p.foreground, c.hot ? u"white"_s : u"primary"_s);
        EXPECT_EQ(p.barColour, c.hot ? u"white"_s : c.colour);
        EXPECT_EQ(p.markSymbol, c.hot ? u"exclamationmark.triangle.fill"_s : QString());
        EXPECT_EQ(pill->pulsing(), c.hot);
        EXPECT_EQ(pill->toolTip(), p.help);
        EXPECT_TRUE(button.accessibleName().contains(u"ChatGPT "_s + c.value)) << button.accessibleName().toStdString();
    }

    // The pulse fades the hot pill down towards 0.55 and back.
    double lowest = 1;
    // Relies on the table ending with a hot case. Forty samples 20 ms apart follow the animation
    // for at least 0.8 seconds; qWait runs the event loop, without which the opacity would not
    // move.
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(20);
        lowest = std::min(lowest, pill->opacity());
    }
    // Below 0.9 shows that the fade really ran, and 0.55 is the floor it must not pass.
    EXPECT_LT(lowest, 0.9);
    EXPECT_GE(lowest, 0.55);

    // Hidden, the pulse stops.
    button.hide();
    // The reading is still 100 % here, so it is the hiding alone that ends the animation.
    EXPECT_FALSE(pill->pulsing());
}

TEST(UsagePill, WithoutReadingTodaysNewTokensInGreyAndTheFamilyMessage)
{
    L10n::setLanguage(u"es"_s);
    clear();
    const QDateTime now = QDateTime::currentDateTime();
    // 1,200 new tokens today (input with cache creation, plus output); the
    // 9,000 read from cache are not counted.
    write(Paths::claudeDir() + u"/projects/-tmp-p/s.jsonl"_s,
          "{\"type\":\"assistant\",\"timestamp\":\"" + iso(now.addSecs(-60))
              + "\",\"message\":{\"id\":\"m1\",\"model\":\"claude-opus-4-5\",\"usage\":{\"input_tokens\":900,"
                "\"cache_creation_input_tokens\":100,\"cache_read_input_tokens\":9000,\"output_tokens\":200}}}\n");
    // The button is shown before the first reading, so the values below come from the snapshot
    // that reaches it afterwards.
    UsageStore usage;
    UsageToolbarButton button(usage);
    button.show();
    reread(usage);
    const UsagePills::Pill claude = button.pill(Family::claude)->pill();
    // With no capture file there is no percentage, and the pill falls back to today's tokens: 900
    // + 100 + 200 = 1200. Without a limit there is also no bar, no warning mark and only a thin,
    // pale border.
    EXPECT_FALSE(claude.limit);
    EXPECT_EQ(claude.value, formatTokens(1200));
    EXPECT_TRUE(claude.valueIsTokens);
    EXPECT_FALSE(claude.showsBar);
    EXPECT_EQ(claude.stateColour, u"secondary"_s);
    EXPECT_EQ(claude.borderWidth, 1);
    EXPECT_EQ(claude.borderOpacity, 0.35);
    EXPECT_TRUE(claude.markSymbol.isEmpty());
    // The two families explain the missing percentage differently.
    EXPECT_EQ(button.pill(Family::claude)->toolTip(),
              u"Claude: el porcentaje aparece después de la primera respuesta en una terminal de la app. Pulsa "
              u"para ver las estadísticas."_s);
    EXPECT_EQ(button.pill(Family::openai)->toolTip(),
              u"Sin dato de límite todavía. Pulsa para ver las estadísticas."_s);
    EXPECT_FALSE(button.pill(Family::claude)->pulsing());
    // The name read aloud joins both pills, Claude first. Codex has no files here and counts as
    // zero tokens instead of being left out.
    EXPECT_EQ(button.accessibleName(), u"Claude "_s + formatTokens(1200) + u", ChatGPT "_s + formatTokens(0));
}

TEST(UsagePill, TwoCodexReadingsTheTightestShowsBothInTheTooltipInStoredOrder)
{
    L10n::setLanguage(u"es"_s);
    clear();
    // The higher reading is put second, so a pill that simply took the first window would show 30
    // % and fail.
    codexLimits(window(30, 300), window(90, 10080));
    UsageStore usage;
    UsageToolbarButton button(usage);
    button.show();
    reread(usage);
    UsagePill* pill = button.pill(Family::openai);
    EXPECT_EQ(pill->pill().value, u"90 %"_s);
    EXPECT_TRUE(pill->pill().hot);
    // One line for each window, the five-hour one first as in the rollout, although the pill
    // itself shows the weekly one.
    const QStringList lines = pill->toolTip().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"Límite de 5 horas: 30 % · Se renueva: "_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"Límite semanal: 90 % · Se renueva: "_s)) << lines[1].toStdString();
}

TEST(UsageToolbarButton, AClickAndTheShowingAreSignalled)
{
    clear();
    UsageStore usage;
    QWidget window;
    // The window owns the button and deletes it. Both spies are connected before the window is
    // shown, or the first signal would be missed.
    auto* button = new UsageToolbarButton(usage, &window);
    QSignalSpy shown(button, &UsageToolbarButton::shownChanged);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    window.show();
    // Showing the parent is enough to be signalled, and just once.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0][0].toBool());
    // No layout is at work in this window: the button has given itself the size it asks for.
    EXPECT_EQ(button->size(), button->sizeHint());
    // A click on either pill is a click of the button.
    QTest::mouseClick(button->pill(Family::openai), Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
    // Closing its window ends the showing.
    window.close();
    // The second signal carries false; the first entry in the spy is still the one from the
    // opening.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(shown[1][0].toBool());
}

// The toolbar's button cold, orange and hot, light and dark, for a look.
TEST(UsageToolbarButton, Renders)
{
    L10n::setLanguage(u"es"_s);
    struct Look
    {
        // The name goes into the file name of the picture; the two numbers are the percentages of
        // each family.
        const char* name;
        double claude;
        double codex;
    };
    // By the thresholds of 70 and 85, "orange" has an orange Claude pill beside a green Codex one,
    // and "hot" has both red, with Codex used up.
    const Look looks[] = {{"cold", 12, 40}, {"orange", 72, 30}, {"hot", 91, 100}};
    for (const Look& look : looks) {
        clear();
        // Claude's percentage comes from this capture file, not from a transcript. It is written
        // after clear(), which would remove it.
        write(Paths::support() + u"/claude-limites.json"_s,
              "{\"five_hour\":{\"used_percentage\":" + QByteArray::number(look.claude) + "}}");
        codexLimits(window(look.codex, 10080));
        UsageStore usage;
        for (const auto& [suffix, palette] : {std::pair{"light", Palettes::light()}, {"dark", Palettes::dark()}}) {
            QWidget bar;
            bar.setPalette(palette);
            bar.setAutoFillBackground(true);
            auto* button = new UsageToolbarButton(usage, &bar);
            button->move(12, 8);
            bar.resize(button->sizeHint() + QSize(24, 16));
            bar.show();
            // The button is already on screen when the reading arrives, so its pills change their
            // texts, and with them the size it asks for.
            reread(usage);
            QCoreApplication::processEvents(); // the button takes its new size
            // Fitted again to the new size: 24 and 16 are twice the button's offset of 12 and 8,
            // which leaves the same margin on all sides of the picture.
            bar.resize(button->sizeHint() + QSize(24, 16));
            const QImage image = bar.grab().toImage();
            EXPECT_FALSE(image.isNull());
            image.save(QStringLiteral(QV_BINARY_DIR "/usage-pills-") + QString::fromLatin1(look.name) + u'-'
                       + QString::fromLatin1(suffix) + u".png"_s);
        }
    }
}

// A pill paints what a pill made at that moment paints: past local midnight
// today's tokens start again although no new snapshot came, and a new
// snapshot it was not refreshed for is painted from anew.
TEST(UsagePill, PaintsTheDayAndTheSnapshotOfTheMomentWithoutARefresh)
{
    L10n::setLanguage(u"es"_s);
    clear();
    // The only reply so far is at 23:50 yesterday and the pill's clock will start at 23:55, so
    // that a step of ten minutes crosses midnight whatever the real time is.
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const QDateTime late(yesterday, QTime(23, 50));
    const auto claudeReply = [](const QString& path, const QDateTime& at, int input) {
        // The id is made from the token count, so the two replies of this test, m4200 and m900,
        // are told apart.
        write(path, "{\"type\":\"assistant\",\"timestamp\":\"" + iso(at) + "\",\"message\":{\"id\":\"m"
                        + QByteArray::number(input) + "\",\"model\":\"claude-opus-4-5\",\"usage\":{\"input_tokens\":"
                        + QByteArray::number(input) + ",\"output_tokens\":0}}}\n");
    };
    claudeReply(Paths::claudeDir() + u"/projects/-tmp-p/s.jsonl"_s, late, 4200);
    UsageStore usage;
    reread(usage);
    // Shared with the kept pill's clock: assigning to *now moves the time that pill sees without a
    // call to the pill.
    auto now = std::make_shared<QDateTime>(late.addSecs(5 * 60));
    // The pill to compare with: made anew, at the size it asks for, with its clock fixed at the
    // moment given, so later changes of *now don't reach it.
    const auto madeAt = [&](const QDateTime& at) {
        auto pill = std::make_unique<UsagePill>(Family::claude, usage);
        pill->setClock([at] { return at; });
        pill->resize(pill->sizeHint());
        return pill;
    };
    UsagePill kept(Family::claude, usage);
    kept.setClock([now] { return *now; });
    kept.resize(kept.sizeHint());
    const QImage before = kept.grab().toImage();
    // Both must agree before the time moves, or the comparisons after midnight would prove
    // nothing.
    EXPECT_EQ(before, madeAt(*now)->grab().toImage());

    *now = QDateTime(yesterday.addDays(1), QTime(0, 5));
    // At 00:05 the 4200 tokens belong to the day before, so a new pill starts from zero with the
    // same snapshot.
    const auto fresh = madeAt(*now);
    ASSERT_EQ(fresh->pill().value, formatTokens(0));
    // Images of different sizes are never equal, and the shorter text may ask for another width.
    // Only the size is set by hand; the content has to come from the paint.
    kept.resize(fresh->size());
    const QImage after = kept.grab().toImage();
    EXPECT_EQ(after, fresh->grab().toImage());
    // Guards against a match that means nothing, such as a pill that paints the same whatever its
    // tokens.
    EXPECT_NE(after, before);

    // A reply after midnight, read by the store: the kept pill, never
    // refreshed, paints it.
    claudeReply(Paths::claudeDir() + u"/projects/-tmp-q/t.jsonl"_s, QDateTime(yesterday.addDays(1), QTime(0, 1)), 900);
    // The snapshot now holds both replies, since the second went into a file of its own. Its time
    // of 00:01 lies before the pill's clock, still at 00:05.
    reread(usage);
    const auto newer = madeAt(*now);
    // 900 and not 5100: yesterday's reply stays out of today's count.
    ASSERT_EQ(newer->pill().value, formatTokens(900));
    kept.resize(newer->size());
    EXPECT_EQ(kept.grab().toImage(), newer->grab().toImage());
}
