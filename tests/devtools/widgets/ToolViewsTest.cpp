// SPDX-License-Identifier: GPL-3.0-or-later
// The tool views over their conversions: the shared text box, the two-way
// panel, the JSON formatter's options, the JWT decoder, the copy buttons,
// the generators, the colour field, the regular-expression tester with its
// one bounded run, the comparison summary, and the coalesced recompute.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "devtools/DevToolsDebug.h"
#include "devtools/JSONFormat.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/ColorTool.h"
#include "devtools/widgets/DiffTool.h"
#include "devtools/widgets/ErrorLine.h"
#include "devtools/widgets/HashTool.h"
#include "devtools/widgets/JSONTool.h"
#include "devtools/widgets/JWTTool.h"
#include "devtools/widgets/RegexMatchModel.h"
#include "devtools/widgets/RegexTool.h"
#include "devtools/widgets/StatsTool.h"
#include "devtools/widgets/SymbolButton.h"
#include "devtools/widgets/ToneLabel.h"
#include "devtools/widgets/TwoWayTool.h"
#include "devtools/widgets/UUIDTool.h"
#include "devtools/widgets/ValueRowView.h"
#include "ToolWait.h"
#include "ui/widgets/TypeScale.h"
#include "workspace/widgets/DiffRowsView.h"
#include "workspace/widgets/GuideTextView.h"
#include <QPlainTextEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the user does with "Pegar": the text replaces the box's text.
void pasteInto(CodeBox* box, const QString& text)
{
    // The clipboard is shared by the whole process, so a paste overwrites whatever a copy button
    // left there. Check copied text before pasting again.
    QGuiApplication::clipboard()->setText(text);
    box->pasteButton()->click();
}

// The parts of a JWT use the URL-safe alphabet and carry no "=" padding, which plain toBase64
// would add.
QString base64Url(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Joins a fixed header, the given payload and a constant third part with dots. The third part is
// not computed from the other two, which is enough here because the tool says it does not verify
// the signature.
QString token(const QByteArray& payload)
{
    return base64Url(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') + base64Url(payload)
           + QStringLiteral(".c2lnbmF0dXJh");
}

} // namespace

// Pasting is possible into an empty box, while copying and clearing need text. A read-only box has
// no paste or clear button at all, so both accessors return null and pasteInto must not be used on
// it.
TEST(CodeBox, ButtonStatesOfAnEditableAndAReadOnlyBox)
{
    CodeBox editable(QStringLiteral("Entrada"), true, QStringLiteral("txt"), false);
    ASSERT_NE(editable.pasteButton(), nullptr);
    ASSERT_NE(editable.clearButton(), nullptr);
    EXPECT_TRUE(editable.pasteButton()->isEnabled());
    EXPECT_FALSE(editable.copyButton()->isEnabled());
    EXPECT_FALSE(editable.clearButton()->isEnabled());
    EXPECT_EQ(editable.pasteButton()->text(), QStringLiteral("Pegar"));

    pasteInto(&editable, QStringLiteral("uno"));
    EXPECT_TRUE(editable.copyButton()->isEnabled());
    EXPECT_TRUE(editable.clearButton()->isEnabled());
    editable.clearButton()->click();
    EXPECT_TRUE(editable.text().isEmpty());
    EXPECT_FALSE(editable.copyButton()->isEnabled());

    CodeBox readOnly(QStringLiteral("Resultado"), false, QStringLiteral("json"), false);
    EXPECT_EQ(readOnly.pasteButton(), nullptr);
    EXPECT_EQ(readOnly.clearButton(), nullptr);
    EXPECT_FALSE(readOnly.copyButton()->isEnabled());
    // Read-only limits the user, not the code: a tool still fills its result box through setText,
    // and the copy button follows the new text.
    readOnly.setText(QStringLiteral("{}"));
    EXPECT_TRUE(readOnly.copyButton()->isEnabled());
    readOnly.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("{}"));
    EXPECT_GE(readOnly.editor()->parentWidget()->minimumHeight(), CodeBox::minimumEditorHeight);
    EXPECT_EQ(readOnly.editor()->inputs().indentStep, 2);
    EXPECT_FALSE(readOnly.editor()->inputs().showMinimap);
    EXPECT_FALSE(readOnly.editor()->inputs().file.has_value());
}

TEST(CodeBox, PasteReplacesTheWholeTextAndIgnoresAnImage)
{
    CodeBox box(QStringLiteral("Entrada"), true, QStringLiteral("txt"), false);
    QSignalSpy changed(&box, &CodeBox::textChanged);
    pasteInto(&box, QStringLiteral("primero"));
    pasteInto(&box, QStringLiteral("segundo"));
    EXPECT_EQ(box.text(), QStringLiteral("segundo"));
    // One signal per paste: replacing the text must not be announced once for the removal and
    // again for the insertion.
    EXPECT_EQ(changed.size(), 2);

    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    // Makes sure that the clipboard really offers no text; otherwise the next click would not
    // exercise the image case.
    ASSERT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText());
    box.pasteButton()->click();
    EXPECT_EQ(box.text(), QStringLiteral("segundo"));
    EXPECT_EQ(changed.size(), 2);
}

// Nothing converts before a button is pressed; afterwards the result follows
// every edit in the direction last pressed.
TEST(TwoWayTool, ConvertsOnPressThenFollowsTypingAndASuccessClearsTheMessage)
{
    // The conversion is dereferenced unchecked, so this relies on base64 being one of the tools
    // that have a two-way conversion.
    TwoWayTool tool(*TwoWayConversion::forTool(DevTool::base64));
    EXPECT_EQ(tool.encodeButton()->text(), QStringLiteral("Codificar"));
    EXPECT_EQ(tool.decodeButton()->text(), QStringLiteral("Decodificar"));
    pasteInto(tool.input(), QStringLiteral("a"));
    // Gives any queued work its turn, so the empty result shows that nothing was converted and not
    // merely that it was still pending.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tool.result()->text().isEmpty());

    // One Base64 character carries only 6 bits, less than a byte, so "a" cannot be decoded.
    tool.decodeButton()->click();
    EXPECT_EQ(tool.errorLine()->message(), QStringLiteral("No se pudo convertir: revisa el texto de entrada."));
    EXPECT_TRUE(tool.errorLine()->isVisibleTo(&tool));
    EXPECT_TRUE(tool.result()->text().isEmpty());

    tool.encodeButton()->click();
    // The byte 0x61 splits into 011000 and 010000, which are Y and Q, and two "=" fill the group
    // of four. The success must also take away the message left by the failed decoding.
    EXPECT_EQ(tool.result()->text(), QStringLiteral("YQ=="));
    EXPECT_FALSE(tool.errorLine()->message().has_value());
    EXPECT_FALSE(tool.errorLine()->isVisibleTo(&tool));

    pasteInto(tool.input(), QStringLiteral("Hola mundo"));
    // No button is pressed here: the paste alone converts again in the last direction, and the
    // result is there as soon as the click returns.
    EXPECT_EQ(tool.result()->text(), QStringLiteral("SG9sYSBtdW5kbw=="));
    pasteInto(tool.input(), QStringLiteral("Hola mundo!"));
    EXPECT_EQ(tool.result()->text(), QStringLiteral("SG9sYSBtdW5kbyE="));

    tool.decodeButton()->click();
    // The space and the "!" are outside the Base64 alphabet. The failure does not undo the choice
    // of direction, so the next paste is decoded too.
    EXPECT_TRUE(tool.errorLine()->message().has_value());
    pasteInto(tool.input(), QStringLiteral("SG9sYQ=="));
    EXPECT_EQ(tool.result()->text(), QStringLiteral("Hola"));
    EXPECT_FALSE(tool.errorLine()->message().has_value());
}

TEST(JSONTool, ReformatsWhenTheIndentationOrTheSortingChangesWithoutAnEdit)
{
    JSONTool tool;
    EXPECT_TRUE(tool.input()->text().isEmpty());
    pasteInto(tool.input(), QStringLiteral(R"({"b":1,"a":[2]})"));
    // The tool computes after the edit and not during it, so each change is followed by a wait
    // before the result is read.
    ASSERT_TRUE(settled(tool.compute()));
    // The defaults are two spaces per level and the keys in their original order, b before a.
    EXPECT_EQ(tool.result()->text(), QStringLiteral("{\n  \"b\": 1,\n  \"a\": [\n    2\n  ]\n}"));
    EXPECT_TRUE(tool.validLabel()->isVisibleTo(&tool));
    EXPECT_EQ(tool.validLabel()->text(), QStringLiteral("JSON válido"));

    // Only the option changes, not the text, so the new result proves that the picker itself
    // triggers a recompute. A label that is not found gives index -1, which would leave the picker
    // without a selection.
    tool.indentPicker()->setCurrentIndex(tool.indentPicker()->findText(QStringLiteral("Minificado")));
    ASSERT_TRUE(settled(tool.compute()));
    EXPECT_EQ(tool.result()->text(), QStringLiteral(R"({"b":1,"a":[2]})"));

    tool.sortSwitch()->click();
    ASSERT_TRUE(settled(tool.compute()));
    EXPECT_EQ(tool.result()->text(), QStringLiteral(R"({"a":[2],"b":1})"));

    tool.indentPicker()->setCurrentIndex(tool.indentPicker()->findText(QStringLiteral("Tabulación")));
    ASSERT_TRUE(settled(tool.compute()));
    // Sorting stays on from the previous step, so the tabs and the sorted keys show that the two
    // options combine.
    EXPECT_EQ(tool.result()->text(), QStringLiteral("{\n\t\"a\": [\n\t\t2\n\t],\n\t\"b\": 1\n}"));

    pasteInto(tool.input(), QStringLiteral("{\"a\":1,}"));
    ASSERT_TRUE(settled(tool.compute()));
    // The trailing comma makes the text invalid, and the earlier result has to go so that it is
    // not taken for the output of the new input.
    EXPECT_TRUE(tool.result()->text().isEmpty());
    ASSERT_TRUE(tool.errorLine()->message());
    EXPECT_TRUE(tool.errorLine()->message()->startsWith(QStringLiteral("JSON no válido: ")));
    EXPECT_FALSE(tool.validLabel()->isVisibleTo(&tool));
}

TEST(JSONTool, StartsFromTheRenderingSample)
{
    DevToolsDebug::setSampleJSON(QStringLiteral("[1,2]"));
    JSONTool tool;
    // The constructor has already read the sample. It is process-wide, so it is reset before any
    // assertion can end the test early; left set, it would fill the JSON tools of later tests,
    // which expect an empty input.
    DevToolsDebug::setSampleJSON(std::nullopt);
    ASSERT_TRUE(settled(tool.compute()));
    EXPECT_EQ(tool.input()->text(), QStringLiteral("[1,2]"));
    EXPECT_EQ(tool.result()->text(), QStringLiteral("[\n  1,\n  2\n]"));
}

TEST(LiveCompute, EditsOfOneTurnAreComputedOnceAndTheLatestLargeEditWins)
{
    JSONTool tool;
    // The run started by the constructor must finish before the spy is attached, or its signal
    // would be counted with those of the edits.
    ASSERT_TRUE(settled(tool.compute()));
    QSignalSpy applied(tool.compute(), &LiveCompute::applied);
    pasteInto(tool.input(), QStringLiteral("[1]"));
    pasteInto(tool.input(), QStringLiteral("[1,2]"));
    pasteInto(tool.input(), QStringLiteral("[1,2,3]"));
    // The three pastes only schedule work: the tool is busy but has computed nothing until the
    // event loop turns, which is how they become a single run.
    EXPECT_TRUE(tool.compute()->busy());
    ASSERT_TRUE(settled(tool.compute()));
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(tool.result()->text(), QStringLiteral("[\n  1,\n  2,\n  3\n]"));

    // Two large inputs in a row, each beyond the GUI-thread limit: the
    // first is computed away from the GUI thread and its result dropped.
    QString invalid = QStringLiteral("[") + QString(LiveCompute::kBackgroundFrom, u'1') + QStringLiteral(",]");
    QString valid = QStringLiteral("[\"") + QString(LiveCompute::kBackgroundFrom, u'x') + QStringLiteral("\"]");
    // The first input is invalid on purpose: if its dropped result were applied after all, the
    // error line would show a message at the end.
    pasteInto(tool.input(), invalid);
    QCoreApplication::processEvents(); // the first run starts on a worker
    EXPECT_TRUE(tool.compute()->busy());
    pasteInto(tool.input(), valid);
    ASSERT_TRUE(settled(tool.compute()));
    EXPECT_FALSE(tool.errorLine()->message().has_value());
    // Taking off the first and last characters removes the brackets and leaves the quoted string,
    // which is the only element on its own line.
    EXPECT_EQ(tool.result()->text(), QStringLiteral("[\n  ") + valid.mid(1, valid.size() - 2) + QStringLiteral("\n]"));
}

TEST(JWTTool, BearerPrefixAndExpiry)
{
    // An hour on either side of the current time keeps the expired and the valid token apart
    // however slowly the test runs.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    struct Case
    {
        QString token;
        QString header;       // starts with
        QString expiryPrefix; // empty: no expiry line
    };
    const QString past = token(QStringLiteral(R"({"sub":"1","exp":%1})").arg(now - 3600).toUtf8());
    const QString ahead = token(QStringLiteral(R"({"sub":"1","exp":%1})").arg(now + 3600).toUtf8());
    // The prefix is recognised in any case, but a second space after it stays with the token and
    // spoils the header. The payload is decoded separately, so it and the expiry still appear.
    const QList<Case> cases = {
        {QStringLiteral("Bearer ") + past, QStringLiteral("{"), QStringLiteral("Venció: ")},
        {QStringLiteral("bEaReR ") + ahead, QStringLiteral("{"), QStringLiteral("Vence: ")},
        {QStringLiteral("Bearer  ") + past, QStringLiteral("(no se pudo decodificar)"), QStringLiteral("Venció: ")},
    };
    for (const Case& c : cases) {
        JWTTool tool;
        EXPECT_FALSE(tool.decoded()->isVisibleTo(&tool));
        EXPECT_FALSE(tool.errorLine()->isVisibleTo(&tool));
        pasteInto(tool.token(), c.token);
        // Changes reach the panel after the paste returns, so the test waits for it to appear
        // before reading its boxes.
        ASSERT_TRUE(waitUntil([&] { return tool.decoded()->isVisibleTo(&tool); }));
        EXPECT_TRUE(tool.header()->text().startsWith(c.header)) << tool.header()->text().toStdString();
        EXPECT_TRUE(tool.payload()->text().contains(QStringLiteral("\"sub\"")));
        EXPECT_TRUE(tool.expiryLabel()->text().startsWith(c.expiryPrefix)) << tool.expiryLabel()->text().toStdString();
        EXPECT_EQ(tool.signatureNote()->text(),
                  QStringLiteral("La firma no se verifica: solo se muestra el contenido."));
        // A header that cannot be decoded is reported in its own box; the error line stays hidden
        // while the token has its three parts.
        EXPECT_FALSE(tool.errorLine()->isVisibleTo(&tool));
    }

    JWTTool tool;
    pasteInto(tool.token(), QStringLiteral("   "));
    // Blank text is not treated like an untouched box: a new tool shows no error, but three spaces
    // bring up the message about the parts.
    ASSERT_TRUE(waitUntil([&] { return tool.errorLine()->isVisibleTo(&tool); }));
    EXPECT_EQ(tool.errorLine()->message(), QStringLiteral("Un JWT tiene tres partes separadas por puntos."));
    EXPECT_FALSE(tool.decoded()->isVisibleTo(&tool));
}

TEST(HashTool, MayusculasChangesWhatIsCopied)
{
    HashTool tool;
    ASSERT_EQ(tool.rows().size(), 5);
    pasteInto(tool.input(), QStringLiteral("abc"));
    ASSERT_TRUE(settled(tool.compute()));
    // The same row is used again after the recompute, so rows have to be updated in place and not
    // replaced.
    ValueRowView* md5 = tool.rows().first();
    EXPECT_EQ(md5->label(), QStringLiteral("MD5"));
    md5->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    tool.upperSwitch()->click();
    // The switch changes the digest text through a recompute; copying before it ends could still
    // give the lower-case value.
    ASSERT_TRUE(settled(tool.compute()));
    md5->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(md5->valueView()->toPlainText(), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(md5->valueView()->font().pointSizeF(), TypeScale::monoCaption().pointSizeF());
}

TEST(UUIDTool, DefaultsGiveFiveLowerCaseHyphenatedLines)
{
    UUIDTool tool;
    // The lines are read without a press or a wait, so the tool must generate its first set while
    // it is constructed.
    const QStringList lines = tool.output()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    // The fixed 4 is the version digit of a random UUID, and 8, 9, a or b are the values its
    // variant bits allow.
    const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const QString& line : lines)
        EXPECT_TRUE(form.match(line).hasMatch()) << line.toStdString();
    // Options alone do not regenerate; "Generar" does.
    const QString before = tool.output()->text();
    tool.upperSwitch()->click();
    EXPECT_EQ(tool.output()->text(), before);
    tool.generateButton()->click();
    // Text equal to its own upper case has no lower-case letters. The next check compares with the
    // old set in upper case, so it shows that new values were made and the old ones were not just
    // rewritten.
    EXPECT_EQ(tool.output()->text(), tool.output()->text().toUpper());
    EXPECT_NE(tool.output()->text(), before.toUpper());
}

TEST(ColorTool, HexAppliesWhileTypedAndIsRewrittenOnReturnAndAfterLaterChanges)
{
    ColorTool tool;
    EXPECT_EQ(tool.hexField()->text(), QStringLiteral("#D97857"));
    EXPECT_EQ(tool.rows().first()->value(), QStringLiteral("#D97857"));
    EXPECT_EQ(tool.swatch()->size(), QSize(90, 60));

    tool.hexField()->clear();
    QTest::keyClicks(tool.hexField(), QStringLiteral("zzz"));
    QTest::keyClick(tool.hexField(), Qt::Key_Return);
    EXPECT_EQ(tool.rows().first()->value(), QStringLiteral("#D97857"));
    // Return rewrites the field only for a valid colour; invalid text stays so that the user can
    // correct it, and the rows keep the last colour.
    EXPECT_EQ(tool.hexField()->text(), QStringLiteral("zzz"));

    // Typed: the rows follow each valid text, the field keeps what was typed.
    tool.hexField()->clear();
    QTest::keyClicks(tool.hexField(), QStringLiteral("abc"));
    EXPECT_EQ(tool.hexField()->text(), QStringLiteral("abc"));
    // Three digits are the short form, with each one doubled: aa, bb and cc are 170, 187 and 204.
    EXPECT_EQ(tool.rows().at(1)->value(), QStringLiteral("rgb(170, 187, 204)"));
    QTest::keyClicks(tool.hexField(), QStringLiteral("d"));
    EXPECT_EQ(tool.rows().at(1)->value(), QStringLiteral("rgb(170, 187, 204)")) << "four digits are no colour";
    // Completes "abcdef" from the "abcd" already typed. AB, CD and EF are 171, 205 and 239, and
    // the rows change once the text is valid again.
    QTest::keyClicks(tool.hexField(), QStringLiteral("ef"));
    EXPECT_EQ(tool.rows().first()->value(), QStringLiteral("#ABCDEF"));
    EXPECT_EQ(tool.rows().at(3)->value(), QStringLiteral("QColor(171, 205, 239)"));
    QTest::keyClick(tool.hexField(), Qt::Key_Return);
    EXPECT_EQ(tool.hexField()->text(), QStringLiteral("#ABCDEF"));

    // Components run from 0 to 1, so a blue of 1 becomes FF. A change that does not come from
    // typing rewrites the field as well.
    tool.setColour({0, 0, 1});
    EXPECT_EQ(tool.hexField()->text(), QStringLiteral("#0000FF"));
}

TEST(RegexTool, TheSampleListsBothAddressesWithTheirPositions)
{
    RegexTool tool;
    ASSERT_TRUE(settled(tool.compute()));
    const RegexMatchModel* model = tool.model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0).data(RegexMatchModel::PositionRole).toString(), QStringLiteral("L1:C14"));
    EXPECT_EQ(model->index(1).data(RegexMatchModel::PositionRole).toString(), QStringLiteral("L2:C5"));
    EXPECT_EQ(model->index(0).data(RegexMatchModel::NumberRole).toString(), QStringLiteral("1."));
    EXPECT_EQ(tool.countLabel()->text(), QStringLiteral("2 coincidencias"));
    EXPECT_EQ(tool.list()->parentWidget()->height(), 130);
    // The marks are the listed matches themselves.
    QList<TextRange> listed;
    for (const ListedMatch& m : model->matches())
        listed << m.range;
    EXPECT_EQ(tool.textBox()->marks(), listed);
    // Ranges are offsets into the whole text, so cutting the text at a mark must give back exactly
    // the listed match.
    EXPECT_EQ(tool.textBox()->text().mid(listed.first().location, listed.first().length),
              model->matches().first().text);

    // An unclosed group does not compile. The list and the marks must be emptied too, or they
    // would still show the matches of the previous pattern.
    tool.patternField()->setText(QStringLiteral("("));
    ASSERT_TRUE(settled(tool.compute()));
    EXPECT_EQ(tool.invalidLine()->message(), QStringLiteral("Expresión no válida"));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_TRUE(tool.textBox()->marks().isEmpty());

    tool.patternField()->setText(QStringLiteral("(x)|(\\w+)@"));
    ASSERT_TRUE(settled(tool.compute()));
    ASSERT_EQ(model->rowCount(), 2);
    // The group (x) takes no part in this match, and the text of the second group appears under
    // $1: the label counts the groups that took part, not their place in the pattern.
    EXPECT_EQ(model->index(0).data(RegexMatchModel::GroupsRole).toString(), QStringLiteral("$1=hola"));
}

TEST(RegexTool, ACatastrophicPatternShowsTheWarningWhileTheWindowKeepsAnswering)
{
    RegexTool tool;
    ASSERT_TRUE(settled(tool.compute()));
    // A run of 40 letters can be divided among the nested repetitions in 2^39 ways, and the final
    // "b" makes "$" fail after each, so a backtracking search cannot finish in useful time.
    pasteInto(tool.textBox(), QString(40, u'a') + QStringLiteral("b"));
    tool.patternField()->setText(QStringLiteral("(a+)+$"));
    // While the bounded run goes on, the event loop still turns.
    // The timer's turn comes while the search still runs, not after it.
    bool answered = false;
    bool answeredWhileBusy = false;
    // A zero timer fires on the next turn of the event loop. If the search held the GUI thread,
    // the timer would run only after it, and busy() would then be false.
    QTimer::singleShot(0, &tool, [&] {
        answered = true;
        answeredWhileBusy = tool.compute()->busy();
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }, 20000));
    EXPECT_TRUE(answeredWhileBusy);
    ASSERT_TRUE(settled(tool.compute()));
    EXPECT_EQ(tool.timedOutLine()->message(), QStringLiteral("La expresión tarda demasiado: se cortó la búsqueda."));
    EXPECT_TRUE(tool.timedOutLine()->isVisibleTo(&tool));
    // The number of matches found before the cut is not fixed, so the label is compared with the
    // model and not with a constant.
    EXPECT_EQ(tool.countLabel()->text(), QStringLiteral("%1 coincidencias").arg(tool.model()->rowCount()));
    QList<TextRange> listed;
    for (const ListedMatch& m : tool.model()->matches()) {
        // An empty match may be listed but covers no character, so no mark is expected for it.
        if (m.range.length > 0)
            listed << m.range;
    }
    EXPECT_EQ(tool.textBox()->marks(), listed);
}

TEST(DiffTool, SummaryOfTheSamplesAndTheOtherKinds)
{
    DiffTool tool;
    ASSERT_TRUE(settled(tool.compute()));
    // The counts are added, removed and equal lines. The minus is the character U+2212 and not a
    // hyphen, so a retyped string would not match.
    EXPECT_EQ(tool.summaryText(), QStringLiteral("+3 −2 2 iguales"));
    EXPECT_EQ(tool.left()->language(), QStringLiteral("json"));
    EXPECT_FALSE(tool.rowsView()->rows().isEmpty());
    EXPECT_TRUE(tool.onlyChangesSwitch()->isChecked());

    pasteInto(tool.right(), tool.left()->text());
    ASSERT_TRUE(settled(tool.compute()));
    EXPECT_EQ(tool.summaryText(), QStringLiteral("Los textos son idénticos"));

    pasteInto(tool.left(), QStringLiteral("uno"));
    pasteInto(tool.right(), QStringLiteral("UNO"));
    ASSERT_TRUE(settled(tool.compute()));
    // The language follows the content: the sample was taken as json, and plain words bring the
    // box back to txt.
    EXPECT_EQ(tool.left()->language(), QStringLiteral("txt"));
    // A line that differs only in case counts as one removed and one added until case is ignored.
    EXPECT_EQ(tool.summaryText(), QStringLiteral("+1 −1 0 iguales"));
    tool.ignoreCaseSwitch()->click();
    ASSERT_TRUE(settled(tool.compute()));
    EXPECT_EQ(tool.summaryText(), QStringLiteral("Los textos son idénticos"));

    tool.left()->clearButton()->click();
    tool.right()->clearButton()->click();
    ASSERT_TRUE(settled(tool.compute()));
    // Two empty texts are equal too, but they get the invitation to type instead of the message
    // for identical texts.
    EXPECT_EQ(tool.summaryText(), QStringLiteral("Escribe o pega dos textos"));
}

TEST(JSONTool, ABigPastedJSONIsShownThroughWindowsAndTypedInto)
{
    // About 1.5 MB on one line; its formatting has tens of thousands of lines.
    QString json = u"["_s;
    // The loop ends by size and not by count. Each element but the first brings its own comma, and
    // arg fills both places marked %1 with the same number.
    for (int i = 0; json.size() < 1500000; ++i)
        json += (i > 0 ? u","_s : QString()) + u"{\"id\":%1,\"nombre\":\"elemento %1\",\"ok\":true}"_s.arg(i);
    json += u"]"_s;
    JSONTool tool;
    tool.resize(900, 700);
    tool.show();
    ASSERT_TRUE(waitUntil([&] { return !tool.compute()->busy(); }, 30000));
    pasteInto(tool.input(), json);
    ASSERT_TRUE(waitUntil([&] { return !tool.compute()->busy(); }, 30000));

    GuideTextView* input = tool.input()->editor()->textView();
    GuideTextView* result = tool.result()->editor()->textView();
    ASSERT_TRUE(input->isWindowed());
    ASSERT_TRUE(result->isWindowed());
    // A windowed view keeps only a slice of the text in its document. characterCount includes the
    // final paragraph separator, hence the minus one.
    EXPECT_LE(input->document()->characterCount() - 1, GuideTextView::sliceUnits);
    const int indent = tool.indentPicker()->currentData().toInt();
    // text() must return the whole result and not the slice on screen, so it is compared with the
    // formatter called directly on the same input.
    EXPECT_EQ(tool.result()->text(), JSONFormat::toolOutput(json, indent, false).output);

    // The end of the result is reachable and shows the closing bracket.
    result->wholeScrollBar()->setValue(result->wholeScrollBar()->maximum());
    // windowEnd is a position in the whole text. Only when it equals the full size is the
    // document's last block the last line of the result.
    ASSERT_EQ(result->windowEnd(), tool.result()->text().size());
    EXPECT_EQ(result->document()->lastBlock().text(), u"]"_s);

    // A key typed at the end of the input reaches the tool, which shows
    // what that text gives.
    const QString typed = json.chopped(1) + u"x]"_s;
    // The expected message comes from the same formatter, so its wording need not be repeated
    // here; the next assertion makes sure that the edited text is invalid at all.
    const JSONToolOutput edited = JSONFormat::toolOutput(typed, indent, false);
    ASSERT_TRUE(edited.error.has_value());
    input->setFocus();
    // The caret takes a position in the whole text, here just before the closing bracket, so the
    // key gives "x]" at the end.
    input->placeCaret(json.size() - 1);
    QTest::keyClick(input, Qt::Key_X);
    EXPECT_EQ(tool.input()->text(), typed);
    // Just after the key the old state may still be showing, so the wait needs both the new
    // message and the end of the work.
    ASSERT_TRUE(
        waitUntil([&] { return tool.errorLine()->message() == edited.error && !tool.compute()->busy(); }, 30000));
    EXPECT_EQ(tool.result()->text(), edited.output);
}

TEST(StatsTool, ALabelBesideOneIsSingular)
{
    StatsTool tool;
    pasteInto(tool.input(), QStringLiteral("hola"));
    ASSERT_TRUE(waitUntil([&tool] { return tool.figures().value(0) == QLatin1String("4"); }));
    ASSERT_TRUE(settled(tool.compute()));
    // One word is far less than a minute of reading and still counts as 1, which also puts that
    // label in the singular.
    EXPECT_EQ(tool.figures().join(u'|'), QStringLiteral("4|1|1|4|1"));
    EXPECT_EQ(tool.labels().join(u'|'), QStringLiteral("Caracteres|Palabra|Línea|Bytes (UTF-8)|Minuto de lectura"));
    pasteInto(tool.input(), QStringLiteral("a b\nc"));
    ASSERT_TRUE(waitUntil([&tool] { return tool.figures().value(0) == QLatin1String("5"); }));
    // The line break counts as a character, so the text has 5, with three words on two lines; only
    // the minute stays singular.
    EXPECT_EQ(tool.labels().join(u'|'), QStringLiteral("Caracteres|Palabras|Líneas|Bytes (UTF-8)|Minuto de lectura"));
}
