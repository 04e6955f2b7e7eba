// SPDX-License-Identifier: GPL-3.0-or-later
// The notices sheet, the About window and the update section with the
// result of a check, each over its real core.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "LoopbackHttp.h"
#include "Sandbox.h"
#include "SigningKey.h"
#include "base/AppInfo.h"
#include "settings/AppUpdater.h"
#include "settings/BuildSettings.h"
#include "preferences/widgets/AboutUsView.h"
#include "preferences/widgets/LicensesView.h"
#include "preferences/widgets/UpdateResultDialog.h"
#include "preferences/widgets/UpdateSettingsSection.h"
#include "ui/widgets/Prompter.h"

namespace {

// Tests the notices sheet, the About window and the update controls by reading their labels and
// buttons and by clicking them. For updates, a loopback server serves a feed made with a test key,
// a real AppUpdater checks it, and the result goes from its checkFinished signal into
// UpdateResultDialog. Alerts takes the place of the message box and keeps what would have been
// shown. The last test calls the dialog's choice of buttons directly, without a server.
QStringList labelTexts(const QWidget* w)
{
    QStringList out;
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

// The release entry that a test hands to the signing key to make a feed. The notes are fixed
// because no test looks at them.
QJsonObject release(const QString& version, const QString& page)
{
    QJsonObject o;
    o.insert(QLatin1String("version"), version);
    o.insert(QLatin1String("page"), page);
    o.insert(QLatin1String("notes"), QStringLiteral("Arreglos varios"));
    return o;
}

// Records the alerts the update dialog shows.
struct Alerts
{
    Alerts()
    {
        auto answers = std::make_shared<Prompter::Answers>();
        // The answer function holds a pointer to this object, so an Alerts must stay where it was
        // made while it is installed.
        answers->button = [this](const QString& message, const QStringList& buttons) {
            shown << message;
            lastButtons = buttons;
            return answer;
        };
        Prompter::install(answers);
    }
    // Takes the answers away before the lists they write to are destroyed.
    ~Alerts() { Prompter::install(nullptr); }
    QStringList shown;
    QStringList lastButtons;
    // Index of the button reported as pressed; 0 is the first in the list.
    int answer = 0;
};

} // namespace

TEST(LicensesSheet, ShowsTheTextVerbatimAndReturnCloses)
{
    QWidget window;
    window.show();
    // Holds tags, an entity sign and a Markdown heading. If the view read the text as rich text or
    // Markdown, its plain text would no longer equal this string.
    const QString markup = QStringLiteral("<b>negrita</b> & <a href=\"x\">enlace</a>\n# título");
    auto* sheet = new LicensesView(&window, markup);
    // The sheet deletes itself when closed, so the test holds it by a plain pointer and must not
    // delete it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    EXPECT_EQ(sheet->size(), QSize(620, 460));
    EXPECT_EQ(sheet->textView()->toPlainText(), markup);
    EXPECT_TRUE(QFontInfo(sheet->textView()->font()).fixedPitch());
    EXPECT_TRUE(sheet->closeButton()->isDefault());
    // Turns null when the sheet is destroyed. The deletion is carried out by the event loop after
    // closing, so the test waits for it.
    QPointer<LicensesView> alive(sheet);
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return !alive; }));

    // The built-in notices by default.
    LicensesView builtIn;
    EXPECT_TRUE(builtIn.textView()->toPlainText().contains(QStringLiteral("Qt SVG")));
}

TEST(AboutWindow, TheProductLineTheLinksAndTheFeedbackButton)
{
    int opened = 0;
    AboutUsView about([&opened] { ++opened; });
    about.show();
    EXPECT_EQ(about.width(), 440);
    const QStringList texts = labelTexts(&about);
    EXPECT_TRUE(texts.contains(QStringLiteral("Tarnfeld")));
    EXPECT_TRUE(texts.contains(AboutUsView::productLine()));
    EXPECT_TRUE(AboutUsView::productLine().startsWith(QStringLiteral("Quorvantel AI Pro ")));
    EXPECT_TRUE(texts.contains(AboutUsView::purpose()));
    QStringList links;
    for (const QPushButton* b : about.links())
        links << b->text();
    // Compares whole lists, so the number and the order of the links are checked too.
    EXPECT_EQ(links,
              (QStringList{QStringLiteral("Sitio web"), BuildSettings::contactEmail(), QStringLiteral("Privacidad")}));
    QTest::mouseClick(about.feedbackButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

class UpdateSection : public ::testing::Test
{
protected:
    std::unique_ptr<AppUpdater> updater(bool configured)
    {
        AppUpdater::Config c;
        // Without this step the feed address and the public key stay empty, and that is the
        // unconfigured updater the first test needs.
        if (configured) {
            c.feedUrl = server.url(QStringLiteral("/feed.json"));
            c.publicKey = key.publicKey();
        }
        c.choicesPath = Sandbox::current().config() + QStringLiteral("/Quorvantel AI/updates.json");
        // Lower than the 0.2.0 in the served feed, so the check finds a newer release.
        c.runningVersion = QStringLiteral("0.1.0");
        return std::make_unique<AppUpdater>(c);
    }

    LoopbackHttp server;
    SigningKey key;
};

TEST_F(UpdateSection, UnconfiguredShowsOnlyTheSentence)
{
    auto u = updater(false);
    UpdateSettingsSection section(*u);
    // The list must hold exactly this one text, so a version line or another label here would fail
    // the test.
    EXPECT_EQ(labelTexts(&section), QStringList{UpdateSettingsSection::notConfigured()});
    // The accessor returns null, as no checkbox exists in this state.
    EXPECT_FALSE(section.automaticChecks());
    EXPECT_TRUE(section.findChildren<QPushButton*>().isEmpty());
}

TEST_F(UpdateSection, TheButtonWaitsForTheCheckAndTheResultOffersTheReleasePage)
{
    server.setReply(
        200, key.feed(release(QStringLiteral("0.2.0"), QStringLiteral("https://quorvantel.dev/descargas/0.2.0"))));
    auto u = updater(true);
    UpdateSettingsSection section(*u);
    section.show();
    // The button becomes usable only some time after the section is shown, so a click before this
    // could be lost.
    ASSERT_TRUE(waitFor([&] { return section.checkNow()->isEnabled(); }));
    // Downloading is no choice: off and disabled, whatever is written.
    EXPECT_FALSE(section.automaticDownloads()->isChecked());
    EXPECT_FALSE(section.automaticDownloads()->isEnabled());
    EXPECT_TRUE(labelTexts(&section).contains(QStringLiteral("Versión ") + AppInfo::version()));

    section.automaticChecks()->click();
    EXPECT_TRUE(u->automaticallyChecksForUpdates());

    // Connected before the click, so the signal cannot be missed.
    QSignalSpy finished(u.get(), &AppUpdater::checkFinished);
    QTest::mouseClick(section.checkNow(), Qt::LeftButton);
    EXPECT_FALSE(section.checkNow()->isEnabled()); // busy
    ASSERT_TRUE(waitFor([&] { return finished.size() == 1; }, 30000));
    EXPECT_TRUE(section.checkNow()->isEnabled());

    // Installed before the dialog is shown, so the alert is answered here and does not wait for a
    // person.
    Alerts alerts;
    // The result is the first argument of the first signal, taken out of its QVariant.
    const auto result = finished.first().first().value<UpdateCheckResult>();
    UpdateResultDialog::show(&section, result);
    ASSERT_TRUE(waitFor([&] { return !alerts.shown.isEmpty(); }));
    EXPECT_EQ(alerts.shown.first(), QStringLiteral("Hay una versión nueva"));
    // "OK" comes first, so the answer 0 given by Alerts means closing the alert and not opening
    // the page.
    EXPECT_EQ(alerts.lastButtons, (QStringList{QStringLiteral("OK"), QStringLiteral("Abrir página")}));
}

TEST(UpdateResult, OnlyAReleaseWithAnHttpsPageOffersIt)
{
    UpdateCheckResult r;
    r.outcome = UpdateCheckResult::Outcome::available;
    // A newer release without a page: there is nothing to open, so only "OK" is left.
    r.release = UpdateRelease{QStringLiteral("0.2.0"), std::nullopt, {}};
    EXPECT_EQ(UpdateResultDialog::buttons(r), QStringList{QStringLiteral("OK")});
    r.release->page = QUrl(QStringLiteral("http://quorvantel.dev/descargas"));
    EXPECT_EQ(UpdateResultDialog::buttons(r), QStringList{QStringLiteral("OK")});
    r.release->page = QUrl(QStringLiteral("https://quorvantel.dev/descargas"));
    EXPECT_EQ(UpdateResultDialog::buttons(r).size(), 2);
    // The release still has its https page, so this shows that the outcome counts as well as the
    // address.
    r.outcome = UpdateCheckResult::Outcome::upToDate;
    EXPECT_EQ(UpdateResultDialog::buttons(r), QStringList{QStringLiteral("OK")});
}
