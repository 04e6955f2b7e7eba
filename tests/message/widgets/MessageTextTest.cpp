// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "Palettes.h"
#include "message/widgets/AttributedTextColours.h"
#include "message/widgets/CodeBlock.h"
#include "message/widgets/FittedTextView.h"
#include "message/widgets/MessageText.h"

using namespace Qt::StringLiterals;

namespace {

// Every fragment of a document with its format.
QList<QTextFragment> fragments(const QTextDocument* doc)
{
    QList<QTextFragment> out;
    // A block's iterator gives stretches of one character format, so a bold word inside a line is
    // a fragment of its own. An empty block has none.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out.append(it.fragment());
    return out;
}

QStringList anchors(const QTextDocument* doc)
{
    // Targets come in document order and duplicates are kept, so the result can be compared with a
    // literal list.
    QStringList out;
    for (const QTextFragment& f : fragments(doc))
        if (f.charFormat().isAnchor())
            out.append(f.charFormat().anchorHref());
    return out;
}

// Catches what the desktop is asked to open, per scheme.
class UrlSpy : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // The URL handler finds this by its name "open" through the meta-object, so it must stay a
    // slot that takes one URL.
    void open(const QUrl& url) { opened.append(url); }
};

// No line break follows the last line: lines(3) is "l1\nl2\nl3", which a text document holds as
// exactly three blocks.
QString lines(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out.append(u"l%1"_s.arg(i));
    return out.join(u'\n');
}

// Clicks the middle of the first character of `word` in a prose view.
void clickOn(FittedTextView* view, const QString& word)
{
    // The first occurrence counts, so the word must not appear earlier inside another one. A
    // failed check here leaves this helper only, not the calling test.
    const qsizetype at = view->document()->toPlainText().indexOf(word);
    ASSERT_GE(at, 0);
    QTextCursor cursor(view->document());
    // One position past the start puts the caret inside the word, between its first and second
    // characters, away from the edge shared with the text before it.
    cursor.setPosition(int(at + 1));
    const QPoint point = view->cursorRect(cursor).center();
    // A click is a press and a release at the same point. Both are sent straight to the viewport
    // and handled before sendEvent returns, so the caller can look at the result at once.
    QMouseEvent press(QEvent::MouseButtonPress, point, view->viewport()->mapToGlobal(point), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    // On release the left button is the cause of the event but is no longer held, hence NoButton
    // for the buttons still down.
    QMouseEvent release(QEvent::MouseButtonRelease, point, view->viewport()->mapToGlobal(point), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
}

} // namespace

// Which views a message becomes, prose and code in text order.
TEST(MessageText, BlocksBecomeViews)
{
    struct Case
    {
        QString text;
        QStringList kinds; // "p:<text>" or "c:<title>:<code>"
    };
    // Blank lines around prose are dropped, and empty text gives no view. The title is the first
    // word after the fence in lower case, so "Swift extra" gives swift. A fence left open runs to
    // the end of the text, as the json one does. A block without code is still a view, titled
    // "código". Carriage returns do not reach the code, and a line of two spaces between two
    // blocks stays as prose.
    const QList<Case> cases = {
        {QString(), {}},
        {u"\n\nHola\n\n"_s, {u"p:Hola"_s}},
        {u"Hola\n\n```Swift extra\nlet a = 1\nprint(a)\n```\nListo\n```json\n{}"_s,
         {u"p:Hola"_s, u"c:swift:let a = 1\nprint(a)"_s, u"p:Listo"_s, u"c:json:{}"_s}},
        {u"```\n```"_s, {u"c:código:"_s}},
        {u"fin\n```"_s, {u"p:fin"_s, u"c:código:"_s}},
        {u"```py\r\nx\r\n```"_s, {u"c:py:x"_s}},
        {u"```a\nx\n```\n  \n```b\ny\n```"_s, {u"c:a:x"_s, u"p:  "_s, u"c:b:y"_s}},
    };
    for (const Case& c : cases) {
        MessageText view(c.text);
        QStringList got;
        // The order of the views is part of the check, as the list is compared whole.
        for (QWidget* block : view.blockViews()) {
            if (auto* prose = qobject_cast<FittedTextView*>(block))
                got.append(u"p:"_s + prose->document()->toPlainText());
            else if (auto* code = qobject_cast<CodeBlock*>(block))
                got.append(u"c:"_s + code->titleLabel()->text() + u':' + code->codeView()->document()->toPlainText());
        }
        EXPECT_EQ(got, c.kinds) << c.text.toStdString();
    }
}

// Markup is shown as written: only the inline styles of the Markdown reader
// apply, never headings, lists or HTML.
TEST(MessageText, MarkupIsShownLiterally)
{
    const QString text = u"# Título\n- uno\n<b>negrita</b> <a href=\"https://x.org\">x</a>\n**fuerte**"_s;
    MessageText view(text);
    // Without a fence the whole text is a single prose view.
    ASSERT_EQ(view.blockViews().size(), 1);
    auto* prose = qobject_cast<FittedTextView*>(view.blockViews().first());
    ASSERT_TRUE(prose);
    // Only the two pairs of asterisks disappear; the hash, the dash and the tags stay in the text.
    EXPECT_EQ(prose->document()->toPlainText(),
              u"# Título\n- uno\n<b>negrita</b> <a href=\"https://x.org\">x</a>\nfuerte"_s);
    // The written-out HTML link is plain text, so it must not leave an anchor behind.
    EXPECT_TRUE(anchors(prose->document()).isEmpty());
    // The comparison works both ways: "fuerte" must be bold, and a bold fragment with any other
    // text fails too.
    for (const QTextFragment& f : fragments(prose->document()))
        EXPECT_EQ(f.charFormat().fontWeight() == QFont::Bold, f.text() == u"fuerte"_s) << f.text().toStdString();
}

// Of five links only those a browser or mail client opens stay links; a
// click on the others opens nothing, a click on a kept one goes to the
// desktop.
TEST(MessageText, OnlySafeLinksOpen)
{
    UrlSpy spy;
    // The refused schemes are caught as well. Otherwise a link wrongly opened would go to the
    // desktop and the spy's list would still look right.
    for (const char* scheme : {"file", "https", "mailto", "javascript", "x-apple.systempreferences"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &spy, "open");
    MessageText view(u"[uno](file:///etc/passwd) [dos](https://example.org) [tres](mailto:a@b.es) "
                     "[cuatro](javascript:alert(1)) [cinco](x-apple.systempreferences:com.apple)"_s);
    // The click helper reads its point from the laid-out text, so the view needs a size and must
    // be shown first.
    view.resize(600, 200);
    view.show();
    auto* prose = qobject_cast<FittedTextView*>(view.blockViews().value(0));
    ASSERT_TRUE(prose);
    // The parentheses inside the fourth target belong to it: no stray ")" is left after "cuatro".
    EXPECT_EQ(prose->document()->toPlainText(), u"uno dos tres cuatro cinco"_s);
    // Refused links lose their anchor but keep their words, as the plain text above shows.
    EXPECT_EQ(anchors(prose->document()), (QStringList{u"https://example.org"_s, u"mailto:a@b.es"_s}));

    clickOn(prose, u"uno"_s);
    EXPECT_TRUE(spy.opened.isEmpty());
    clickOn(prose, u"dos"_s);
    EXPECT_EQ(spy.opened, QList<QUrl>{QUrl(u"https://example.org"_s)});
    // The check is made again at the click, whatever the document holds.
    EXPECT_FALSE(MessageText::openLink(QUrl(u"file:///etc/passwd"_s)));
    // Still the one URL from the click on "dos": the refused call added nothing.
    EXPECT_EQ(spy.opened.size(), 1);
    // Handlers are set for the whole process, so they are removed for the sake of the tests that
    // follow.
    for (const char* scheme : {"file", "https", "mailto", "javascript", "x-apple.systempreferences"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// At most 600 lines are shown; the note counts the rest; "Copiar" copies
// the whole code.
TEST(CodeBlock, ShowsAtMostMaxLinesAndCopiesAll)
{
    struct Case
    {
        int lines;
        int shown;
        QString note;
    };
    // The limit is inclusive: 600 lines show whole without a note, while 601 show 600 and the note
    // counts 601 - 600 = 1.
    for (const Case& c : {Case{601, 600, u"… 1 líneas más"_s}, Case{600, 600, QString()}, Case{1, 1, QString()}}) {
        const QString code = lines(c.lines);
        CodeBlock block(code, u"txt"_s);
        // The gutter and the code are separate documents. Equal block counts keep the numbers
        // beside their lines, and the last number must be that of the last line shown.
        EXPECT_EQ(block.gutterView()->document()->blockCount(), c.shown);
        EXPECT_EQ(block.gutterView()->document()->lastBlock().text(), QString::number(c.shown));
        // The mask leaves the horizontal part of the alignment, so a vertical flag cannot upset
        // the comparison.
        EXPECT_EQ(block.gutterView()->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  Qt::AlignRight);
        EXPECT_EQ(block.codeView()->document()->blockCount(), c.shown);
        EXPECT_EQ(block.noteLabel() ? block.noteLabel()->text() : QString(), c.note);
        // A known text first, so that a click which copied nothing could not pass on what an
        // earlier step left in the clipboard.
        QApplication::clipboard()->setText(u"antes"_s);
        block.copyButton()->click();
        // Compared with the full code, so for 601 lines the copy holds one more than the view.
        EXPECT_EQ(QApplication::clipboard()->text(), code);
    }
    // Empty code counts as one line, numbered 1, and an empty tag gets the general title. The
    // braces matter: with parentheses this line would declare a function.
    CodeBlock empty{QString(), QString()};
    EXPECT_EQ(empty.gutterView()->document()->toPlainText(), u"1"_s);
    EXPECT_EQ(empty.titleLabel()->text(), u"código"_s);
}

// Lines never wrap: a long line makes the block scroll sideways.
TEST(CodeBlock, LongLinesScrollSideways)
{
    CodeBlock block(QString(400, u'x'), u"txt"_s);
    block.resize(300, 200);
    block.show();
    // Lets pending layout work finish before widths and scroll range are read.
    QApplication::processEvents();
    // The view grows to its long line, past the block's 300 pixels, and the area around it does
    // the scrolling.
    EXPECT_GT(block.codeView()->width(), 300);
    EXPECT_GT(block.codeArea()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(block.codeView()->document()->blockCount(), 1);
}

// "c++" is coloured with the rules of cpp while the header keeps "c++";
// code of 30,000 units or more stays in the text colour.
TEST(CodeBlock, ColouringByTagAndSize)
{
    // Collects the distinct text colours as plain RGBA values, so a block in one colour gives a
    // set of exactly one.
    const auto colours = [](const CodeBlock& block) {
        QSet<QRgb> out;
        for (const QTextFragment& f : fragments(block.codeView()->document()))
            out.insert(f.charFormat().foreground().color().rgba());
        return out;
    };
    for (const QPalette& palette : {Palettes::light(), Palettes::dark()}) {
        const QRgb text = AttributedTextColours::colour(u"text"_s, palette).rgba();
        CodeBlock cpp(u"int main() { return 0; } // fin"_s, u"c++"_s);
        // The palette is set after the block was built, so the colours read below must follow a
        // palette change.
        cpp.setPalette(palette);
        EXPECT_EQ(cpp.titleLabel()->text(), u"c++"_s);
        EXPECT_TRUE(colours(cpp).contains(AttributedTextColours::colour(u"keyword"_s, palette).rgba()));
        EXPECT_TRUE(colours(cpp).contains(AttributedTextColours::colour(u"comment"_s, palette).rgba()));

        const QString unit = u"int x;\n"_s; // 7 units
        // 30000 / 7 is 4285 whole units, or 29,995 characters. Four spaces and a "1" bring it to
        // exactly 30,000, the first size that is not coloured.
        QString big = unit.repeated(30000 / 7);
        big += QString(30000 - big.size() - 1, u' ') + u'1';
        ASSERT_EQ(big.size(), 30000);
        CodeBlock huge(big, u"cpp"_s, 100000);
        huge.setPalette(palette);
        EXPECT_EQ(colours(huge), QSet<QRgb>{text});
        // A short block whose tag has no colouring rules ends up in the text colour as well.
        CodeBlock plain(u"int x = 1;"_s, u"plaintext"_s);
        plain.setPalette(palette);
        EXPECT_EQ(colours(plain), QSet<QRgb>{text});
    }
}

// The views render light and dark for a look by eye.
TEST(MessageText, RendersLightAndDark)
{
    const QString text =
        u"Aquí tienes **el cambio** con `código en línea` y un [enlace](https://example.org); "
        "el [archivo](file:///etc/hosts) queda como texto.\n\n# no es un título\n\n"
        "```c++\n#include <vector>\n// suma\nint suma(const std::vector<int>& v) {\n    int s = 0;\n"
        "    for (int x : v) s += x; return s; // una línea larga que no se parte y se desplaza de lado\n}\n```\n"
        "Listo."_s;
    // When the variable is not set, the pictures are only checked for not being null and no file
    // is written.
    const QString dir = qEnvironmentVariable("QV_RENDER_DIR");
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, Palettes::light()}, std::pair{u"dark"_s, Palettes::dark()}}) {
        QWidget frame;
        frame.setPalette(palette);
        frame.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&frame);
        // As a child of the frame the view takes the palette already set there.
        auto* view = new MessageText(text, &frame);
        layout->addWidget(view);
        layout->addStretch(1);
        frame.resize(520, 420);
        frame.show();
        // Layout must have settled before the grab, or the picture could show an earlier state.
        QApplication::processEvents();
        const QImage image = frame.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(u"message-%1.png"_s.arg(name)));
    }
}

#include "MessageTextTest.moc"
