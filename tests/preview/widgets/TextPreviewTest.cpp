// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QLineEdit>
#include <QApplication>

#include "ViewFixture.h"
#include "message/widgets/CodeBlock.h"
#include "preview/widgets/MarkdownDocumentView.h"
#include "preview/widgets/PlainText.h"
#include "preview/widgets/PreviewMessageView.h"
#include "preview/widgets/TextPreview.h"
#include "ui/widgets/TypeScale.h"

using namespace Qt::StringLiterals;

namespace {

// Puts the preview widgets on screen with real input and checks what a reader would see in them. A
// TextPreview loads after it is shown, so its tests write a file, show the view and wait in
// waitLoaded() before touching rendered(), plain() or message(), which may be null. The
// MarkdownDocumentView and PlainText tests skip the file and hand the text straight to the widget.
// The last test compares nothing and leaves pictures through renderPng().
bool waitLoaded(TextPreview& view)
{
    // The 20 s are only an upper bound: qWaitFor() keeps the event loop running and returns as
    // soon as the view reports itself loaded. On a timeout it gives false, which callers turn into
    // a stop with ASSERT_TRUE.
    return QTest::qWaitFor([&] { return view.isLoaded(); }, 20000);
}

// `count` characters of Markdown prose in lines of 60.
QByteArray markdownOf(qsizetype count)
{
    // Sizes here are UTF-8 bytes. The line has 61 characters with its newline, but í, é and ó take
    // two bytes each, so it adds 64. For 300,000 that gives 4,687 lines (299,968 bytes) and 32
    // bytes of filler, which decode to 285,939 characters.
    QByteArray text;
    text.reserve(count);
    const QByteArray line = "Una línea con *énfasis* y `código` de relleno para el texto.\n";
    // Only complete lines are added, so no two-byte letter is cut in half at the end.
    while (text.size() + line.size() <= count)
        text += line;
    // The filler brings the result to exactly `count` bytes; it is plain ASCII and has no newline
    // after it.
    text += QByteArray(count - text.size(), 'x');
    return text;
}

// Gives one string per block, empty blocks included, so that an index in the list is also the
// block number in the document.
QStringList blockTexts(const QTextDocument* doc)
{
    QStringList texts;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        texts << b.text();
    return texts;
}

} // namespace

// What the notice and the shown text are for large files, in each view.
TEST(TextPreview, LargeFilesShowTheirBeginningWithTheNotice)
{
    // The two notices are separate because the two views cut at different lengths: a text can be
    // too long for the rendered view and still fit in the plain one.
    struct Case
    {
        const char* name;
        QByteArray data;
        bool markdown;
        bool renderedNotice; // markdown only
        bool plainNotice;
        // Counted in UTF-16 units as QString does, not in bytes of the file; hence the cases
        // decode the Markdown before measuring it.
        qsizetype plainSize;
    };
    QByteArray big;
    // Each round adds 100 ASCII bytes, so this ends at exactly 1,500,000 bytes and as many
    // characters, above the 1,000,000 that the plain view is expected to keep.
    while (big.size() < 1500000)
        big += QByteArray(99, 'a') + '\n';
    // Its 285,939 decoded characters lie between the 200,000 allowed in the rendered view and the
    // 1,000,000 of the plain one, so the notice must show in the first and go away in the second.
    const QByteArray md300 = markdownOf(300000);
    const QList<Case> cases{
        {"doc.md", md300, true, true, false, QString::fromUtf8(md300).size()},
        {"big.txt", big, false, false, true, 1000000},
        {"big.md", big, true, true, true, 1000000},
        {"small.md", markdownOf(1000), true, false, false, QString::fromUtf8(markdownOf(1000)).size()},
    };
    // Declared outside the loop so that the folder outlives each view that reads from it.
    Files files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPreview view(files.write(QString::fromLatin1(c.name), c.data), c.markdown);
        view.resize(820, 640);
        view.show();
        // An ASSERT and not an EXPECT: the child views read below exist only once loading has
        // ended.
        ASSERT_TRUE(waitLoaded(view));
        if (c.markdown) {
            ASSERT_NE(view.modeSwitch(), nullptr);
            EXPECT_EQ(view.modeSwitch()->tabText(0), u"Formato"_s);
            EXPECT_EQ(view.modeSwitch()->tabText(1), u"Texto"_s);
            ASSERT_NE(view.rendered(), nullptr);
            EXPECT_TRUE(view.rendered()->isVisible());
            // An upper bound and not an exact size, since this one check serves both the small
            // file and the cut ones.
            EXPECT_LE(view.rendered()->text().size(), 200000);
            EXPECT_EQ(view.notice()->isVisible(), c.renderedNotice);
            // Moves to the source tab, so that the plain-view checks after this branch hold for
            // Markdown and plain files alike. The notice is looked at again there because its
            // state belongs to the view on show.
            view.modeSwitch()->setCurrentIndex(1);
        } else {
            EXPECT_EQ(view.modeSwitch(), nullptr);
        }
        ASSERT_NE(view.plain(), nullptr);
        EXPECT_TRUE(view.plain()->isVisible());
        EXPECT_EQ(view.plain()->text().size(), c.plainSize);
        // characterCount() also counts the separator that ends the last block, hence the minus
        // one. The check shows that the editor itself holds the cut text and not just that text()
        // reports it.
        EXPECT_EQ(view.plain()->view()->document()->characterCount() - 1, c.plainSize);
        EXPECT_EQ(view.notice()->isVisible(), c.plainNotice);
        if (c.plainNotice || c.renderedNotice) {
            EXPECT_EQ(view.notice()->text(), u"Archivo grande: se muestra solo el principio."_s);
        }
        if (c.markdown) {
            // Back to the rendered view: the same view, the file not read again.
            MarkdownDocumentView* rendered = view.rendered();
            view.setSource(false);
            EXPECT_EQ(view.rendered(), rendered);
            EXPECT_TRUE(rendered->isVisible());
            // The tab has to follow a change made through setSource(), not only one made by
            // clicking.
            EXPECT_EQ(view.modeSwitch()->currentIndex(), 0);
        }
    }
}

TEST(TextPreview, UnreadableFilesShowTheMessage)
{
    Files files;
    QByteArray late(5000, 'a');
    // A zero byte far into a file of plain letters: the first 4,500 bytes look like text, so the
    // file is refused only if the reading gets past them.
    late[4500] = '\0';
    struct Case
    {
        QString path;
        bool markdown;
    };
    const QList<Case> cases{
        {files.write(u"tarde.txt"_s, late), false},
        {files.write(u"tarde.md"_s, late), true},
        {files.path(u"no-existe.md"_s), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TextPreview view(c.path, c.markdown);
        view.resize(600, 400);
        view.show();
        ASSERT_TRUE(waitLoaded(view));
        ASSERT_NE(view.message(), nullptr);
        EXPECT_TRUE(view.message()->isVisible());
        EXPECT_EQ(view.message()->titleLabel()->text(), u"No se pudo leer el archivo"_s);
        EXPECT_EQ(view.message()->message().symbol, u"exclamationmark.triangle"_s);
        // Null and not merely hidden: after a failed read neither text view has been made.
        EXPECT_EQ(view.rendered(), nullptr);
        EXPECT_EQ(view.plain(), nullptr);
        EXPECT_FALSE(view.notice()->isVisible());
    }
}

// Each kind of line ends up in the section's document as the rules say.
TEST(MarkdownDocumentView, LinesBecomeRows)
{
    // Nine lines become eight blocks, as the line of spaces gives no row. The two literals from
    // "Ver" to "raro" form one line, since the first has no newline; it is block 6 and the <img>
    // line block 7.
    const QString text = u"## Título dos\n"
                         "- uno\n"
                         "    - dos\n"
                         "> cita *suave*\n"
                         "| *a* | [b](https://b.example) |\n"
                         " *** \n"
                         "   \n"
                         "Ver [sitio](https://ejemplo.es), [correo](mailto:a@b.es) y [local](file:///etc/passwd) "
                         "o [raro](javascript:alert(1)).\n"
                         "<img src=x onerror=alert(1)>\n"_s;
    MarkdownDocumentView view(text);
    view.resize(820, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.fullyBuilt(); }, 10000));
    // All these rows share one section, so block numbers can be used across the whole text.
    ASSERT_EQ(view.builtViews().size(), 1);
    auto* section = qobject_cast<MarkdownSectionView*>(view.builtViews().at(0));
    ASSERT_NE(section, nullptr);
    const QTextDocument* doc = section->document();
    const QStringList texts = blockTexts(doc);
    ASSERT_EQ(texts.size(), 8);
    EXPECT_EQ(texts.at(0), u"Título dos"_s);
    EXPECT_EQ(texts.at(1), u"•\u2002uno"_s);
    // The same text as at the upper level: the depth is told by the margin alone, checked below.
    EXPECT_EQ(texts.at(2), u"•\u2002dos"_s);
    EXPECT_EQ(texts.at(3), u"cita suave"_s);
    EXPECT_EQ(texts.at(4), u"| *a* | [b](https://b.example) |"_s); // verbatim
    EXPECT_EQ(texts.at(5), QString());                             // the rule
    EXPECT_EQ(texts.at(7), u"<img src=x onerror=alert(1)>"_s);     // characters, never HTML

    const QTextBlock bullet = doc->findBlockByNumber(1);
    const QTextBlock nested = doc->findBlockByNumber(2);
    // Four spaces in the source make one level deeper, which is 24 more of left margin.
    EXPECT_DOUBLE_EQ(nested.blockFormat().leftMargin() - bullet.blockFormat().leftMargin(), 24.0);
    // The rule has no characters of its own; this block property is what draws it, which is why
    // its text is empty above.
    EXPECT_TRUE(doc->findBlockByNumber(5).blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
    EXPECT_EQ(doc->findBlockByNumber(3).blockFormat().leftMargin(), 12.0);
    EXPECT_GT(doc->findBlockByNumber(0).charFormat().font().pointSizeF(),
              doc->findBlockByNumber(7).charFormat().font().pointSizeF());

    // Only http, https and mailto links are links.
    QStringList anchors;
    // A fragment is a run of characters with one format, so a link shows up as a fragment whose
    // format is an anchor. The list is in document order and must lack the file: and javascript:
    // targets, and also b.example, whose table row is kept verbatim.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                anchors << it.fragment().charFormat().anchorHref();
    EXPECT_EQ(anchors, (QStringList{u"https://ejemplo.es"_s, u"mailto:a@b.es"_s}));
}

TEST(MarkdownDocumentView, BlocksAreBoundedAndBuiltAsTheyScrollIntoView)
{
    QString text;
    // 5,000 prose lines and 700 code lines each go past their own limit, so both cuts are met in
    // one text.
    for (int i = 0; i < 5000; ++i)
        text += u"línea %1\n"_s.arg(i);
    text += u"\n```python\n"_s;
    for (int i = 0; i < 700; ++i)
        text += u"print(%1)\n"_s.arg(i);
    // The fence is never closed.
    MarkdownDocumentView view(text);
    view.resize(820, 600);
    view.show();
    // One round of events gives the shown view the chance to lay itself out; waiting for
    // fullyBuilt() here would defeat the check that little has been built.
    QApplication::processEvents();
    // The first screen only: far fewer than the 3,000 shown lines.
    EXPECT_GT(view.builtRows(), 0);
    EXPECT_LT(view.builtRows(), 3000);
    // Scrolling down builds more, a few screens at a time.
    const int before = view.builtRows();
    // The maximum is read afresh on each step because it changes as more rows are built. The limit
    // of 5,000 steps ends the loop if building gets stuck, and the assertion after it then fails.
    for (int step = 0; step < 5000 && !view.fullyBuilt(); ++step) {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QApplication::processEvents();
    }
    ASSERT_TRUE(view.fullyBuilt());
    EXPECT_GT(view.builtRows(), before);
    // The code block counts as a single row however many lines it has, and it is still there
    // although it comes after the 2,000 prose lines left out.
    EXPECT_EQ(view.builtRows(), 3001); // 3,000 prose lines and the code row
    auto* code = qobject_cast<CodeBlock*>(view.builtViews().last());
    ASSERT_NE(code, nullptr);
    // 700 lines were written, so the block is cut at 600 and must carry a note.
    EXPECT_EQ(code->block().maxLines, 600);
    ASSERT_NE(code->noteLabel(), nullptr);
}

TEST(PlainText, IsReadOnlyFindsWithCtrlFAndKeepsItsStateOnTheSameText)
{
    QString text;
    for (int i = 0; i < 400; ++i)
        text += u"línea %1 con https://ejemplo.es/%1 dentro\n"_s.arg(i);
    // The searched word stands only on the last of 401 lines, so finding it has to scroll the
    // view; the position is used further down.
    text += u"la aguja está aquí\n"_s;
    PlainText view(text);
    view.resize(600, 400);
    view.show();
    view.activateWindow();
    // Keyboard focus needs an active window; without this wait hasFocus() could be false however
    // the find bar behaves.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.view()->setFocus();
    EXPECT_TRUE(view.view()->isReadOnly());
    EXPECT_EQ(view.view()->font().family(), TypeScale::monoCallout().family());

    // Typing and deleting are both tried, since either would alter the text if the editor took
    // input.
    QTest::keyClicks(view.view(), u"borrado"_s);
    QTest::keyClick(view.view(), Qt::Key_Backspace);
    EXPECT_EQ(view.view()->toPlainText(), text);

    EXPECT_FALSE(view.findBar()->isVisible());
    QTest::keyClick(view.view(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(view.findBar()->isVisible());
    EXPECT_TRUE(view.findBar()->field()->hasFocus());
    QTest::keyClicks(view.findBar()->field(), u"aguja"_s);
    EXPECT_EQ(view.view()->textCursor().selectedText(), u"aguja"_s);
    EXPECT_EQ(view.findBar()->countLabel()->text(), u"1 resultado"_s);
    QTest::keyClick(view.findBar()->field(), Qt::Key_Escape);
    EXPECT_FALSE(view.findBar()->isVisible());

    // The same text again keeps selection and position.
    const int scrolled = view.view()->verticalScrollBar()->value();
    // Guards the comparison below: at position 0 a view that had jumped back to the top would pass
    // as well.
    EXPECT_GT(scrolled, 0);
    view.setText(QString(text));
    EXPECT_EQ(view.view()->textCursor().selectedText(), u"aguja"_s);
    EXPECT_EQ(view.view()->verticalScrollBar()->value(), scrolled);
    // A different text does replace the content, so the shortcut for equal text does not swallow
    // real changes.
    view.setText(u"otro"_s);
    EXPECT_EQ(view.view()->toPlainText(), u"otro"_s);
}

TEST(TextPreview, Renders)
{
    Files files;
    const QByteArray md = "# Notas del proyecto\n\n"
                          "Texto con **negrita**, *cursiva*, `código` y un [enlace](https://ejemplo.es).\n\n"
                          "## Tareas\n"
                          "- Revisar la vista previa\n"
                          "  - con sangría\n"
                          "- Probar <b>HTML</b> literal\n\n"
                          "> Una cita en estilo secundario.\n\n"
                          "| Columna | Valor |\n"
                          "|---------|-------|\n"
                          "| a       | 1     |\n\n"
                          "---\n\n"
                          "```swift\nlet saludo = \"hola\"\nprint(saludo)\n```\n\n"
                          "### Cierre\nÚltimo párrafo.\n";
    const QString mdPath = files.write(u"notas.md"_s, md);
    const QString txtPath = files.write(u"registro.log"_s, "12:00 inicio\n12:01 https://ejemplo.es sin enlace\n");
    // Each picture is taken in both palettes with new views, so no state from the light round
    // carries into the dark one.
    for (const bool dark : {false, true}) {
        {
            TextPreview view(mdPath, true);
            view.resize(820, 640);
            view.show();
            ASSERT_TRUE(waitLoaded(view));
            renderPng(view, u"preview-markdown"_s, dark);
            view.setSource(true);
            renderPng(view, u"preview-markdown-source"_s, dark);
        }
        TextPreview view(txtPath, false);
        view.resize(820, 400);
        view.show();
        ASSERT_TRUE(waitLoaded(view));
        // The bar is opened and a word typed so that the picture also shows the bar and a match.
        view.plain()->findBar()->open();
        QTest::keyClicks(view.plain()->findBar()->field(), u"inicio"_s);
        renderPng(view, u"preview-text"_s, dark);
    }
}
