// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "message/InlineMarkdown.h"
#include "message/SafeMarkdown.h"

namespace {

// The attributed text written out: every run as "[flags→link:text]", with
// e (emphasis), s (strong), c (code) and ~ (strikethrough) as flags.
QString described(const AttributedText& text)
{
    // Walks the runs in order and copies the text between them unchanged, so "a*b*c" comes out as
    // "a[e:b]c". The tests can then compare text, styles and links as one string.
    QString out;
    qsizetype at = 0;
    for (const AttributedText::Run& run : text.runs) {
        // The length run.start - at must not be negative, so this relies on runs that are sorted
        // and do not overlap.
        out += text.text.sliced(at, run.start - at);
        out += u'[';
        // Flags are written in a fixed order, so a run both emphasised and strong is "es" and
        // never "se". Expected strings must keep that order.
        if (run.emphasis)
            out += u'e';
        if (run.strong)
            out += u's';
        if (run.code)
            out += u'c';
        if (run.strikethrough)
            out += u'~';
        // Tests whether a link is present, not whether it has text, so a present but empty address
        // would still print the arrow.
        if (run.link)
            out += u"→" + *run.link;
        // No expected string in these tests has a colour, so a run that carried one would show up
        // as a mismatch.
        if (run.colour)
            out += u'#' + *run.colour;
        out += u':' + text.text.sliced(run.start, run.length) + u']';
        at = run.start + run.length;
    }
    // Adds what follows the last run. Without runs at is still 0 and the whole text is returned
    // without added brackets.
    out += text.text.sliced(at);
    return out;
}

// Gives one entry per link in text order, repeats included, so a test can check both which links
// are left and their order. A link without a scheme would add an empty string.
QStringList schemesOf(const AttributedText& text)
{
    QStringList out;
    for (const QString& link : text.links())
        out.append(SafeMarkdown::scheme(link));
    return out;
}

} // namespace

TEST(SafeMarkdown, AllowedSchemes)
{
    // The comparison is between sets, so the order of the schemes does not matter.
    EXPECT_EQ(SafeMarkdown::allowedSchemes(),
              (QSet<QString>{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")}));
    // Equal addresses show that both calls return a reference to the same set and do not build a
    // new one each time.
    EXPECT_EQ(&SafeMarkdown::allowedSchemes(), &SafeMarkdown::allowedSchemes());
}

TEST(SafeMarkdown, SchemeOfAnAddress)
{
    // The scheme comes back in lower case. It must start with a letter, and a space or tab before
    // the colon means there is none. A relative path, a leading "//" and a colon with nothing
    // before it give no scheme either.
    const struct
    {
        QString address;
        // Empty when the address has no scheme. A null and an empty QString compare equal, so
        // either result passes.
        QString scheme;
    } cases[] = {
        {QStringLiteral("https://example.org"), QStringLiteral("https")},
        {QStringLiteral("HTTPS://EXAMPLE.ORG"), QStringLiteral("https")},
        {QStringLiteral("mailto:yo@example.org"), QStringLiteral("mailto")},
        {QStringLiteral("x-apple.systempreferences:com.apple.x"), QStringLiteral("x-apple.systempreferences")},
        {QStringLiteral("docs/a.md"), QString()},
        {QStringLiteral("//example.org/x"), QString()},
        {QStringLiteral(":x"), QString()},
        {QStringLiteral("1http://x"), QString()},
        {QStringLiteral(" javascript:alert(1)"), QString()},
        {QStringLiteral("java\tscript:alert(1)"), QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeMarkdown::scheme(c.address), c.scheme) << c.address.toStdString();
    // Capitals do not matter, because "Http" is compared as "http".
    EXPECT_TRUE(SafeMarkdown::allows(QStringLiteral("Http://x.org")));
    // A well-formed scheme is not enough: it must also be one of the allowed ones.
    EXPECT_FALSE(SafeMarkdown::allows(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(SafeMarkdown::allows(QStringLiteral("quorvantel://new?path=/")));
}

TEST(SafeMarkdown, OnlyWebAndMailLinksSurviveAndEveryLabelStays)
{
    // The address javascript:alert(1) has parentheses of its own. The balanced inner pair belongs
    // to the address, and only the ")" after it ends the link.
    const QString text =
        QStringLiteral("[uno](file:///etc/passwd) [dos](https://example.org/a) [tres](mailto:yo@example.org) "
                       "[cuatro](javascript:alert(1)) [cinco](x-apple.systempreferences:com.apple.x)");
    const AttributedText result = SafeMarkdown::attributed(text);
    EXPECT_EQ(result.text, QStringLiteral("uno dos tres cuatro cinco"));
    EXPECT_EQ(result.links(),
              (QList<QString>{QStringLiteral("https://example.org/a"), QStringLiteral("mailto:yo@example.org")}));
    // The labels "uno", "cuatro" and "cinco" stand outside any brackets, so no run is left where
    // their links were.
    EXPECT_EQ(described(result),
              QStringLiteral("uno [→https://example.org/a:dos] [→mailto:yo@example.org:tres] cuatro cinco"));
}

TEST(SafeMarkdown, ApplicationSchemeAndOtherTricksLoseTheirLink)
{
    // Six links a to f; the check drops the last one and still expects only
    // https and mailto.
    const QString all = QStringLiteral(
        "[a](file:///System/Applications/Calculator.app) [b](https://example.com) [c](mailto:ana@example.com) "
        "[d](javascript:alert(1)) [e](x-apple.systempreferences:com.apple.x) [f](quorvantel://x)");
    // None of the links contains a space, so the last space is the one before "[f]" and the cut
    // removes exactly that link.
    const QString five = all.left(all.lastIndexOf(u' '));
    EXPECT_EQ(schemesOf(SafeMarkdown::attributed(five)),
              (QStringList{QStringLiteral("https"), QStringLiteral("mailto")}));
    EXPECT_EQ(SafeMarkdown::attributed(all).text, QStringLiteral("a b c d e f"));

    // References are decoded before the scheme is judged: "&#115;" is "s", so the first address
    // becomes javascript:alert(1). Angle brackets let a tab or a leading space into an address,
    // which then has no scheme and loses its link like a relative path does.
    const struct
    {
        QString text;
        // A run left without attributes would print as "[:x]", so a bare "x" also shows that the
        // run itself is gone.
        QString shown;
    } cases[] = {
        {QStringLiteral("[x](java&#115;cript:alert(1))"), QStringLiteral("x")},
        {QStringLiteral("[x](JAVASCRIPT:alert(1))"), QStringLiteral("x")},
        {QStringLiteral("[x](<java\tscript:alert(1)>)"), QStringLiteral("x")},
        {QStringLiteral("[x](< javascript:alert(1)>)"), QStringLiteral("x")},
        {QStringLiteral("[x](//example.org/y)"), QStringLiteral("x")},
        {QStringLiteral("[x](docs/a.md)"), QStringLiteral("x")},
        {QStringLiteral("[x]()"), QStringLiteral("x")},
        {QStringLiteral("<javascript:alert(1)>"), QStringLiteral("javascript:alert(1)")},
        {QStringLiteral("<file:///etc/passwd>"), QStringLiteral("file:///etc/passwd")},
        // the other styles of a link that goes stay
        {QStringLiteral("[**x**](file:///a)"), QStringLiteral("[s:x]")},
        // a run that loses its link joins its plain neighbours
        {QStringLiteral("a [b](file:///x) c"), QStringLiteral("a b c")},
        // capitals in an allowed scheme keep the link
        {QStringLiteral("[x](HTTPS://EXAMPLE.ORG)"), QStringLiteral("[→HTTPS://EXAMPLE.ORG:x]")},
        {QStringLiteral("<Mailto:ana@example.com>"),
         QStringLiteral("[→Mailto:ana@example.com:Mailto:ana@example.com]")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(described(SafeMarkdown::attributed(c.text)), c.shown) << c.text.toStdString();
}

// Only inline markup is read. Headings, lists, quotes, tables, HTML tags and reference links stay
// as typed, and so does a backslash at the end of a line or of the text.
TEST(SafeMarkdown, BlockSyntaxAndWhitespaceStayAsWritten)
{
    const QString texts[] = {
        QStringLiteral("# Título"),
        QStringLiteral("- uno\n- dos"),
        QStringLiteral("> cita"),
        QStringLiteral("1. primero"),
        QStringLiteral("    código sangrado"),
        QStringLiteral("| a | b |\n|---|---|"),
        QStringLiteral("a  \n\n\n   b\tc  "),
        QStringLiteral("<b>negrita</b> <script>alert(1)</script>"),
        QStringLiteral("[ref][1] [ref]\n\n[1]: https://example.org"),
        QStringLiteral("\\"),
        QStringLiteral("ruta\\\nsigue"),
    };
    for (const QString& text : texts) {
        const AttributedText result = SafeMarkdown::attributed(text);
        EXPECT_EQ(result.text, text) << text.toStdString();
        // Equal text alone would not be enough, since a run could still style characters that were
        // left in place.
        EXPECT_TRUE(result.runs.isEmpty()) << text.toStdString();
    }
}

TEST(SafeMarkdown, InlineConstructs)
{
    const struct
    {
        QString text;
        // The described() form. In "**a*" the closing star uses up one of the two opening stars
        // and the other stays as text, hence "*[e:a]". A mail address in angle brackets gets
        // "mailto:" in its link but not in the shown text.
        QString shown;
    } cases[] = {
        {QStringLiteral("**fuerte** y *énfasis*"), QStringLiteral("[s:fuerte] y [e:énfasis]")},
        {QStringLiteral("__a__ _b_"), QStringLiteral("[s:a] [e:b]")},
        {QStringLiteral("***a***"), QStringLiteral("[es:a]")},
        {QStringLiteral("a*b*c"), QStringLiteral("a[e:b]c")},
        {QStringLiteral("nombre_con_guiones"), QStringLiteral("nombre_con_guiones")},
        {QStringLiteral("* a *"), QStringLiteral("* a *")},
        {QStringLiteral("2 * 3 * 4"), QStringLiteral("2 * 3 * 4")},
        {QStringLiteral("**a*"), QStringLiteral("*[e:a]")},
        {QStringLiteral("*a **b** c*"), QStringLiteral("[e:a ][es:b][e: c]")},
        {QStringLiteral("*a\nb*"), QStringLiteral("[e:a\nb]")},
        {QStringLiteral("*(a)*"), QStringLiteral("[e:(a)]")},
        {QStringLiteral("**¡hola!**"), QStringLiteral("[s:¡hola!]")},
        {QStringLiteral("*a**b*"), QStringLiteral("[e:a**b]")},
        {QStringLiteral("~~tachado~~ ~uno~ ~~~no~~~"), QStringLiteral("[~:tachado] [~:uno] ~~~no~~~")},
        {QStringLiteral("`code *x* [a](https://x.org)`"), QStringLiteral("[c:code *x* [a](https://x.org)]")},
        {QStringLiteral("`` a`b ``"), QStringLiteral("[c:a`b]")},
        {QStringLiteral("`  `"), QStringLiteral("[c:  ]")},
        {QStringLiteral("``x` y"), QStringLiteral("``x` y")},
        {QStringLiteral("`a\\`b"), QStringLiteral("[c:a\\]b")},
        {QStringLiteral("*`a*`"), QStringLiteral("*[c:a*]")},
        {QStringLiteral("\\*no\\* \\[no\\] \\a"), QStringLiteral("*no* [no] \\a")},
        {QStringLiteral("&amp; &lt;b&gt; &#233; &#x41; &#0; &bogus; & solo"),
         QStringLiteral("& <b> é A \uFFFD &bogus; & solo")},
        {QStringLiteral("[a](https://x.org \"título\")"), QStringLiteral("[→https://x.org:a]")},
        {QStringLiteral("[a]( https://x.org\n 'título' )"), QStringLiteral("[→https://x.org:a]")},
        {QStringLiteral("[a](https://x.org (título))"), QStringLiteral("[→https://x.org:a]")},
        {QStringLiteral("[a *b*](https://x.org)"), QStringLiteral("[→https://x.org:a ][e→https://x.org:b]")},
        {QStringLiteral("[a](<https://x.org/a b>)"), QStringLiteral("[→https://x.org/a b:a]")},
        {QStringLiteral("[a](https://x.org/(b)c)"), QStringLiteral("[→https://x.org/(b)c:a]")},
        {QStringLiteral("[a](https://x.org/\\)&amp;)"), QStringLiteral("[→https://x.org/)&:a]")},
        {QStringLiteral("[a [b](https://y.org)](https://x.org)"),
         QStringLiteral("[a [→https://y.org:b]](https://x.org)")},
        {QStringLiteral("[a](https://x.org"), QStringLiteral("[a](https://x.org")},
        {QStringLiteral("[a](https://x.org \"sin cierre)"), QStringLiteral("[a](https://x.org \"sin cierre)")},
        {QStringLiteral("[a] (https://x.org)"), QStringLiteral("[a] (https://x.org)")},
        {QStringLiteral("*[a*](https://x.org)"), QStringLiteral("*[→https://x.org:a*]")},
        {QStringLiteral("![imagen](https://x.org/a.png)"), QStringLiteral("imagen")},
        {QStringLiteral("[![logo](https://x.org/l.png)](https://x.org)"), QStringLiteral("[→https://x.org:logo]")},
        {QStringLiteral("<https://x.org/a?b=c>"), QStringLiteral("[→https://x.org/a?b=c:https://x.org/a?b=c]")},
        {QStringLiteral("<ana.b+c@mail.example.com>"),
         QStringLiteral("[→mailto:ana.b+c@mail.example.com:ana.b+c@mail.example.com]")},
        {QStringLiteral("<https://x.org/a b>"), QStringLiteral("<https://x.org/a b>")},
        {QStringLiteral("<a@-x.org> <a@> <@x.org>"), QStringLiteral("<a@-x.org> <a@> <@x.org>")},
        {QStringLiteral("a < b > c"), QStringLiteral("a < b > c")},
        {QStringLiteral("https://x.org sin marcas"), QStringLiteral("https://x.org sin marcas")},
    };
    // A failed EXPECT does not stop the loop, so one run reports each failing case together with
    // its source text.
    for (const auto& c : cases)
        EXPECT_EQ(described(SafeMarkdown::attributed(c.text)), c.shown) << c.text.toStdString();
}

TEST(SafeMarkdown, CharactersBeyondTheBasicPlane)
{
    // Emphasis is found next to emoji and other surrogate pairs, whose
    // halves are never split between runs.
    const AttributedText result = SafeMarkdown::attributed(QStringLiteral("😀*a*😀 **𝒳**"));
    // Positions count UTF-16 units, and each emoji takes two. In the shown text "a" is at 2 with
    // length 1, and the last letter starts at 6 with length 2.
    EXPECT_EQ(described(result), QStringLiteral("😀[e:a]😀 [s:𝒳]"));
    for (const AttributedText::Run& run : result.runs) {
        // A run that began on a low surrogate or ended on a high one would cut a character in
        // half.
        EXPECT_FALSE(result.text[run.start].isLowSurrogate());
        EXPECT_FALSE(result.text[run.start + run.length - 1].isHighSurrogate());
    }
}

TEST(SafeMarkdown, HostileInputIsReadWhole)
{
    // Inputs that make a naive reader search again and again; each is
    // read to the end with every character kept.
    const QString pieces[] = {
        QStringLiteral("[](x \""), QStringLiteral("[a]("), QStringLiteral("`` `"),     QStringLiteral("*a _"),
        QStringLiteral("[<a@"),    QStringLiteral("[["),   QStringLiteral("[a](x) ["),
    };
    // Most of these pieces open something that the next copy does not properly close. A reader
    // that scanned to the end for each opener would make this test very slow rather than fail a
    // check.
    for (const QString& piece : pieces) {
        const QString text = piece.repeated(20000);
        const AttributedText result = SafeMarkdown::attributed(text);
        EXPECT_FALSE(result.text.isEmpty()) << piece.toStdString();
        // Only an upper bound fits all the pieces, because some hold real markup: "[a](x)" loses
        // its brackets and address and shows just "a".
        EXPECT_LE(result.text.size(), text.size()) << piece.toStdString();
        for (const AttributedText::Run& run : result.runs) {
            EXPECT_GE(run.start, 0);
            EXPECT_LE(run.start + run.length, result.text.size());
        }
    }
    // Nothing in these is markup, so all of it stays.
    const QString plain = QStringLiteral("[](x \"").repeated(20000);
    // The quote opens a title that the quote of the next copy closes, but a "[" follows where the
    // link needs a ")". So no copy becomes a link.
    EXPECT_EQ(SafeMarkdown::attributed(plain).text, plain);
    // The 30000 leading brackets never find a partner. Each link must pair with its own nearest
    // bracket, with all the unmatched ones still waiting before it.
    const QString brackets =
        QStringLiteral("[").repeated(30000) + QStringLiteral("[a](https://x.org) ").repeated(30000);
    const AttributedText links = SafeMarkdown::attributed(brackets);
    // The links share one address, so the count also shows that links() does not merge repeats.
    EXPECT_EQ(links.links().size(), 30000);
}

TEST(SafeMarkdown, RunsAreOrderedAndDoNotOverlap)
{
    // Uses the reader directly so that the file link is still there to be counted. The sample has
    // one of each inline style, three links and an unstyled tail.
    const AttributedText result =
        InlineMarkdown::read(QStringLiteral("*a* **b** `c` [d](https://x.org) ~~e~~ <f@x.org> [g](file:///y) plain"));
    qsizetype at = 0;
    for (const AttributedText::Run& run : result.runs) {
        EXPECT_GE(run.start, at);
        EXPECT_GT(run.length, 0);
        EXPECT_FALSE(run.plain());
        at = run.start + run.length;
    }
    // The ends only grow from run to run, so checking the last one covers them all.
    EXPECT_LE(at, result.text.size());
    // The reader itself keeps every link; the safe layer drops them.
    EXPECT_EQ(result.links().size(), 3);
    EXPECT_EQ(SafeMarkdown::attributed(QStringLiteral("[g](file:///y)")).links().size(), 0);
}

// Calls InlineMarkdown::read instead of the filtered form, because addresses such as "/url" have
// no scheme and would lose their link there.
TEST(SafeMarkdown, ReaderFollowsTheUsualInlineRules)
{
    // Familiar inline cases, read with every link kept.
    const struct
    {
        QString text;
        // In "[a](b)c)" the first unbalanced ")" ends the address and "c)" stays as text, while
        // "<b)c>" may contain one. In "*foo**bar**baz*" the double stars pair with each other
        // first, so "bar" has both styles and its neighbours only emphasis.
        QString shown;
    } cases[] = {
        {QStringLiteral("*foo`*`"), QStringLiteral("*foo[c:*]")},
        {QStringLiteral("*foo [bar](/url)*"), QStringLiteral("[e:foo ][e→/url:bar]")},
        {QStringLiteral("_foo_bar_baz_"), QStringLiteral("[e:foo_bar_baz]")},
        {QStringLiteral("*foo**bar**baz*"), QStringLiteral("[e:foo][es:bar][e:baz]")},
        {QStringLiteral("foo***bar***baz"), QStringLiteral("foo[es:bar]baz")},
        {QStringLiteral("**foo \"*bar*\" foo**"), QStringLiteral("[s:foo \"][es:bar][s:\" foo]")},
        {QStringLiteral("__init__.py"), QStringLiteral("[s:init].py")},
        {QStringLiteral("[link](foo(and(bar)))"), QStringLiteral("[→foo(and(bar)):link]")},
        {QStringLiteral("[a](<b)c>)"), QStringLiteral("[→b)c:a]")},
        {QStringLiteral("[a](b)c)"), QStringLiteral("[→b:a]c)")},
        {QStringLiteral("`foo`bar`"), QStringLiteral("[c:foo]bar`")},
        {QStringLiteral("*a `*` b*"), QStringLiteral("[e:a ][ec:*][e: b]")},
        {QStringLiteral("[*a](/u)*"), QStringLiteral("[→/u:*a]*")},
        {QStringLiteral("**a [b**](/u)"), QStringLiteral("**a [→/u:b**]")},
        {QStringLiteral("<a href=\"x\">"), QStringLiteral("<a href=\"x\">")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(described(InlineMarkdown::read(c.text)), c.shown) << c.text.toStdString();
}
