// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "LoopbackHttp.h"
#include "Sandbox.h"
#include "base/Text.h"
#include "settings/Feedback.h"
#include "preferences/widgets/FeedbackView.h"

namespace {

// Drives the feedback form with typed text, key presses and clicks while a loopback server takes
// the place of the real endpoint. Each test starts with an empty history, a server that answers
// 200 and a form in an active window. Results are read on both sides: the status text and fields
// of the form, and the requests the server received. A send ends later, through the event loop, so
// tests wait for it before they look at the outcome. These texts are compared whole, so a change
// of wording in the form has to be made here too.
const QString kSent = QStringLiteral("Enviado. ¡Gracias!");
const QString kMinute = QStringLiteral("Espera un minuto antes de enviar otro mensaje.");
const QString kEmail = QStringLiteral("Revisa el correo: no parece válido.");
const QString kOffline = QStringLiteral("No se pudo conectar. Revisa tu conexión a internet e inténtalo de nuevo.");

class FeedbackForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests count the recorded sends, so entries left by an earlier one would spoil the
        // numbers.
        ASSERT_TRUE(Feedback::setHistory({}));
        server.setReply(200, "{}");
        qputenv("QUORVANTEL_FEEDBACK_URL", server.url(QStringLiteral("/v1/feedback")).toUtf8());
        view = std::make_unique<FeedbackView>();
        view->show();
        view->activateWindow();
        // Keyboard focus needs an active window, and one test sends with a key press.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    void TearDown() override { qunsetenv("QUORVANTEL_FEEDBACK_URL"); }

    // Inserts at the cursor, so repeated calls build up one text: "O" and then "tra cosa más que
    // contar" give a single message.
    void type(const QString& text)
    {
        view->messageEdit()->setFocus();
        view->messageEdit()->insertPlainText(text);
    }
    void send() { QTest::mouseClick(view->sendButton(), Qt::LeftButton); }
    // Turns true after a failed send as well as a good one, so callers still have to check the
    // status text.
    bool finished()
    {
        return waitFor([this] { return !view->sending(); }, 30000);
    }
    // Needs at least one request on the server, since last() may not be called on an empty list.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(server.requests().last().body).object(); }

    LoopbackHttp server;
    std::unique_ptr<FeedbackView> view;
};

} // namespace

TEST_F(FeedbackForm, TheButtonNeedsTenCharactersBesidesSpacesAndLineBreaks)
{
    EXPECT_FALSE(view->sendButton()->isEnabled());
    // Fifteen characters are typed, but only the nine digits count, so the button stays off. The
    // "0" added next lands after the trailing spaces and makes ten.
    type(QStringLiteral("  \n123456789\n  "));
    EXPECT_FALSE(view->sendButton()->isEnabled());
    type(QStringLiteral("0"));
    EXPECT_TRUE(view->sendButton()->isEnabled());
    EXPECT_FALSE(view->statusLine()->isVisible());
}

TEST_F(FeedbackForm, APasteBeyondTheLimitKeepsTheFirst4000Characters)
{
    // Each of these is one character made of four UTF-16 units.
    const QString thumb = QStringLiteral("👍🏽");
    type(thumb.repeated(5000));
    const QString kept = view->messageEdit()->toPlainText();
    // The paste holds 20000 UTF-16 units and the kept text 16000. A limit counted in units would
    // have stopped after 1000 thumbs.
    EXPECT_EQ(Text::graphemeCount(kept), 4000);
    EXPECT_EQ(kept, thumb.repeated(4000));
}

TEST_F(FeedbackForm, ASendGoesTrimmedThenTheFormWaitsAMinute)
{
    type(QStringLiteral("  La lista no se actualiza al borrar.  \n"));
    view->emailEdit()->setText(QStringLiteral("  ana.perez@example.es "));
    QTest::keyClick(view->messageEdit(), Qt::Key_Return, Qt::ControlModifier);
    // The form is already sending when the key press returns, and the button is off, so a second
    // click cannot start another send.
    EXPECT_TRUE(view->sending());
    EXPECT_FALSE(view->sendButton()->isEnabled());
    ASSERT_TRUE(finished());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(lastBody().value(QLatin1String("message")).toString(),
              QStringLiteral("La lista no se actualiza al borrar."));
    EXPECT_EQ(lastBody().value(QLatin1String("email")).toString(), QStringLiteral("ana.perez@example.es"));
    // No kind button was clicked, so this is the form's default.
    EXPECT_EQ(lastBody().value(QLatin1String("kind")).toString(), QStringLiteral("bug"));
    EXPECT_TRUE(view->messageEdit()->toPlainText().isEmpty());
    EXPECT_TRUE(view->done());
    EXPECT_EQ(view->statusLabel()->text(), kSent);
    EXPECT_TRUE(view->statusLine()->isVisible());
    EXPECT_EQ(Feedback::history().size(), 1);

    // Typing the next message removes the success line.
    type(QStringLiteral("O"));
    EXPECT_FALSE(view->statusLine()->isVisible());
    EXPECT_FALSE(view->done());

    // A second message within the minute is held back without a request.
    type(QStringLiteral("tra cosa más que contar"));
    // The text is well over ten characters, so the button is on and the refusal comes from the
    // one-minute rule, not from the length.
    send();
    EXPECT_FALSE(view->sending());
    EXPECT_EQ(view->statusLabel()->text(), kMinute);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(FeedbackForm, AnAddressWithALineBreakIsRefusedBeforeAnyRequest)
{
    type(QStringLiteral("Un mensaje bastante largo"));
    // A pasted line break stays in the field's text.
    view->emailEdit()->setText(QStringLiteral("ana@example.es\nBcc: otro@example.es"));
    send();
    EXPECT_EQ(view->statusLabel()->text(), kEmail);
    EXPECT_TRUE(view->statusLine()->isVisible());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(view->messageEdit()->toPlainText(), QStringLiteral("Un mensaje bastante largo"));
}

TEST_F(FeedbackForm, AnUnreachableEndpointKeepsTheMessage)
{
    // The server still records the request before it closes the connection, which is why the last
    // check can read its body. With no answer to go by, the form reports a lost connection, keeps
    // the message and adds nothing to the history.
    server.setMode(LoopbackHttp::Mode::closeAtOnce);
    view->kindButton(FeedbackKind::idea)->click();
    type(QStringLiteral("Me gustaría exportar a PDF."));
    send();
    ASSERT_TRUE(finished());
    EXPECT_EQ(view->statusLabel()->text(), kOffline);
    EXPECT_FALSE(view->done());
    EXPECT_EQ(view->messageEdit()->toPlainText(), QStringLiteral("Me gustaría exportar a PDF."));
    EXPECT_TRUE(Feedback::history().isEmpty());
    EXPECT_EQ(lastBody().value(QLatin1String("kind")).toString(), QStringLiteral("idea"));
}

TEST_F(FeedbackForm, ClosingTheWindowWhileSendingKeepsTheRecord)
{
    type(QStringLiteral("Se cierra mientras envía."));
    send();
    // Makes sure the form is destroyed in the middle of a send; otherwise the test would show
    // nothing.
    ASSERT_TRUE(view->sending());
    view.reset();
    // The answer comes back with no form to show it; the accepted send is
    // still recorded.
    EXPECT_TRUE(waitFor([] { return Feedback::history().size() == 1; }, 30000));
    // One request in all: destroying the form did not make the message go out twice.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(FeedbackForm, TheNoticeNamesTheVersionsSent)
{
    EXPECT_TRUE(FeedbackView::notice().contains(QStringLiteral("la de Linux (") + Feedback::systemVersion() + u')'));
}
