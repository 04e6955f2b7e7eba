// SPDX-License-Identifier: GPL-3.0-or-later
#include <ostream>

#include <gtest/gtest.h>

#include <QSet>

#include "catalogue/CompiledRegex.h"
#include "workspace/Indentation.h"
#include "workspace/Lang.h"
#include "workspace/Syntax.h"
#include "workspace/SyntaxColouring.h"

using Syntax::Colour;
using Syntax::Options;
using SyntaxColouring::Span;

// GoogleTest prints a value through a function of this name and signature. A span of two units at
// offset 8 comes out as {8+2 colour N}, where N is the integer value of the enum.
void PrintTo(const Span& s, std::ostream* os)
{
    *os << "{" << s.start << "+" << s.length << " colour " << int(s.colour) << "}";
}

namespace {

// Every rule list any id or raw tag can select.
QList<Syntax::Rule> everyRule()
{
    // Kept free of duplicates and in order of first appearance, so a rule shared by many
    // languages, such as the keyword rule, is tried once by the tests that loop over this list.
    QList<Syntax::Rule> all;
    QStringList ids;
    for (const Lang& lang : Lang::all())
        ids.append(lang.id);
    // These tags are passed to Syntax::rules as they stand, without going through Lang::detect.
    // The last one matches no language and brings in the rules given to an unknown id.
    ids += {QStringLiteral("yaml"), QStringLiteral("svg"), QStringLiteral("vue"), QStringLiteral("plist"),
            QStringLiteral("desconocido")};
    for (const QString& id : ids)
        for (const Syntax::Rule& rule : Syntax::rules(id))
            if (!all.contains(rule))
                all.append(rule);
    return all;
}

// Gives the colour at one offset as text, so that "no span here" can be compared in the same way
// as a colour. Spans are half-open: {0, 3} covers offsets 0, 1 and 2, and offset 3 is already
// outside. The first span that holds the offset wins.
QString colourOf(const QList<Span>& spans, qsizetype at)
{
    for (const Span& s : spans)
        if (at >= s.start && at < s.start + s.length)
            return QString::number(int(s.colour));
    return QStringLiteral("base");
}

} // namespace

TEST(Lang, TableHas27LanguagesInMenuOrder)
{
    const QList<Lang>& all = Lang::all();
    // An ASSERT, not an EXPECT, because the lines below index the list at 3 and 15 and must not
    // run on a shorter one.
    ASSERT_EQ(all.size(), 27);
    EXPECT_EQ(all.first(), (Lang{QStringLiteral("txt"), QStringLiteral("Texto plano")}));
    EXPECT_EQ(all[3].id, QStringLiteral("ts"));
    EXPECT_EQ(all[15], (Lang{QStringLiteral("m"), QStringLiteral("Objective-C")}));
    EXPECT_EQ(all.last(), (Lang{QStringLiteral("xml"), QStringLiteral("XML")}));
    // A set drops repeats, so a size equal to the table's proves that no id occurs twice. The same
    // set then shows that an alias leads to an id of the table and not to another alias.
    QSet<QString> ids;
    for (const Lang& lang : all)
        ids.insert(lang.id);
    EXPECT_EQ(ids.size(), 27);
    EXPECT_EQ(Lang::aliases().size(), 17);
    for (const auto& [extension, id] : Lang::aliases())
        EXPECT_TRUE(ids.contains(id)) << extension.toStdString();
}

struct DetectCase
{
    // An empty optional stands for a text that has no file path, which is a different case from a
    // path without an extension. Both are expected to give "txt".
    std::optional<const char*> path;
    const char* id;
};

// Adds nothing to the base class; TEST_P and INSTANTIATE_TEST_SUITE_P need a named fixture that
// fixes the parameter type.
class LangDetect : public testing::TestWithParam<DetectCase>
{
};

TEST_P(LangDetect, NamesTheLanguageOfAFile)
{
    const DetectCase& c = GetParam();
    // The path is decoded as UTF-8 because one case has an accent in its file name. A missing path
    // stays missing and does not become an empty string.
    const std::optional<QString> path = c.path ? std::optional<QString>(QString::fromUtf8(*c.path)) : std::nullopt;
    EXPECT_EQ(Lang::detect(path), QString::fromUtf8(c.id));
}

// The cases fix how the extension is read. Only the part after the last dot counts, so
// "x.tar.lock" goes by "lock" and "build.gradle.kts" by "kts". Letter case is ignored, as in
// "README.MD". A leading dot (".env"), a trailing dot ("archivo.") and a dot in a folder name
// ("/a.d/Makefile") give no extension, and the result is "txt".
INSTANTIATE_TEST_SUITE_P(Table, LangDetect,
                         testing::Values(DetectCase{"/a/b.json", "json"}, DetectCase{"/a/C.sol", "sol"},
                                         DetectCase{"/a/CONTRATO.sol", "sol"}, DetectCase{"/a/x.yaml", "yml"},
                                         DetectCase{"/a/README.MD", "md"}, DetectCase{"/a/cabecera.H", "c"},
                                         DetectCase{"/a/Package.resolved", "txt"}, DetectCase{"/a/Makefile", "txt"},
                                         DetectCase{std::nullopt, "txt"}, DetectCase{"/a/.gitignore", "txt"},
                                         DetectCase{"/a/.env", "txt"}, DetectCase{"/a/archivo.", "txt"},
                                         DetectCase{"/a.d/Makefile", "txt"}, DetectCase{"/a/x.tar.lock", "json"},
                                         DetectCase{"/a/Vista.vue", "html"}, DetectCase{"/a/icono.svg", "xml"},
                                         DetectCase{"/a/main.cc", "cpp"}, DetectCase{"/a/build.gradle.kts", "kt"},
                                         DetectCase{"relativo/guion.zsh", "sh"}, DetectCase{"/a/código.py", "py"}));

// Only an exact id has a name of its own. "yaml" is an extension that detect turns into "yml", not
// an id, and "KT" differs from "kt" by case, so both fall back to the plain text name, as does a
// null string.
TEST(Lang, DisplayNameOfIdsAndOtherTexts)
{
    EXPECT_EQ(Lang::displayName(QStringLiteral("kt")), QStringLiteral("Kotlin"));
    EXPECT_EQ(Lang::displayName(QStringLiteral("cpp")), QStringLiteral("C++"));
    EXPECT_EQ(Lang::displayName(QStringLiteral("yaml")), QStringLiteral("Texto plano"));
    EXPECT_EQ(Lang::displayName(QStringLiteral("KT")), QStringLiteral("Texto plano"));
    EXPECT_EQ(Lang::displayName(QString()), QStringLiteral("Texto plano"));
}

TEST(Syntax, KeywordListAndKeywordRule)
{
    const QStringList& words = Syntax::keywords();
    ASSERT_EQ(words.size(), 81);
    EXPECT_EQ(words.first(), QStringLiteral("func"));
    EXPECT_EQ(words.last(), QStringLiteral("int"));
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), 81);
    const QList<Syntax::Rule> rules = Syntax::rules(QStringLiteral("swift"));
    ASSERT_FALSE(rules.isEmpty());
    // The expected pattern is built from the word list itself, so the list can change without
    // touching this line, though the counts and the first and last words above cannot. The word
    // boundaries on both sides keep "let" from matching inside "letx". Being at index 0 matters:
    // later rules paint over this one.
    EXPECT_EQ(rules[0], (Syntax::Rule{u"\\b(" + words.join(u'|') + u")\\b", Colour::keyword, Options::none}));
}

TEST(Syntax, FixedPatternsAreWrittenCharacterForCharacter)
{
    struct Fixed
    {
        const char* pattern;
        qsizetype length;
    };
    // Raw literals keep the backslashes, so \n here is two characters that the regex engine reads
    // as a line feed. Such a literal ends at the first closing parenthesis followed by a double
    // quote; a pattern containing that pair would need a custom delimiter.
    const Fixed fixed[] = {
        {R"(\b\d+(\.\d+)?\b)", 15},
        {R"(</?[A-Za-z][\w:-]*)", 18},
        {R"("(\\.|[^"\\\n])*"|'(\\.|[^'\\\n])*'|`[^`]*`)", 43},
        {R"("[^"\n]*"\s*(?=:))", 17},
        {"#.*$", 4},
        {"--.*$", 5},
        {"//.*$", 5},
        {R"(/\*[\s\S]*?\*/)", 14},
        {R"(<!--[\s\S]*?-->)", 15},
    };
    const QList<Syntax::Rule> all = everyRule();
    for (const Fixed& f : fixed) {
        const QString pattern = QString::fromUtf8(f.pattern);
        // The length is written by hand beside the pattern, so a slip in this table is noticed
        // too. For example, "//.*$" must have 5 characters.
        EXPECT_EQ(pattern.size(), f.length) << f.pattern;
        // It is enough that some language uses the pattern; which language gets which rule is
        // checked in RuleListsOfEveryLanguage.
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const Syntax::Rule& r) { return r.pattern == pattern; }))
            << f.pattern;
    }
}

// Which rules each language gets: K keywords, N numbers, T tags, S strings,
// J object keys, and the comment rules.
TEST(Syntax, RuleListsOfEveryLanguage)
{
    // Turns a rule list into a short string in rule order, so "json" becomes "K N S J". Colour
    // alone settles keywords, numbers and strings. Tags and object keys share one colour and are
    // told apart by the leading "<", and the remaining rules by their pattern. A rule it does not
    // know gives "?", which matches no row of the table.
    const auto shape = [](const QString& id) {
        QStringList names;
        for (const Syntax::Rule& r : Syntax::rules(id)) {
            if (r.colour == Colour::keyword)
                names.append(QStringLiteral("K"));
            else if (r.colour == Colour::number)
                names.append(QStringLiteral("N"));
            else if (r.colour == Colour::string)
                names.append(QStringLiteral("S"));
            else if (r.colour == Colour::tag)
                names.append(r.pattern.startsWith(u'<') ? QStringLiteral("T") : QStringLiteral("J"));
            else if (r.pattern == u"#.*$")
                names.append(QStringLiteral("hash"));
            else if (r.pattern == u"--.*$")
                names.append(QStringLiteral("dash"));
            else if (r.pattern == u"//.*$")
                names.append(QStringLiteral("line"));
            else if (r.pattern.startsWith(u"/\\*"))
                names.append(QStringLiteral("block"));
            else if (r.pattern.startsWith(u"<!--"))
                names.append(QStringLiteral("markup"));
            else
                names.append(QStringLiteral("?"));
        }
        return names.join(u' ');
    };
    // The order of the letters is part of the check, because later rules overwrite earlier ones.
    // The ids are raw: "vue" has tags but no markup comment rule here, although detect maps a .vue
    // file to "html", which has both. "PY" is not "py" and gets the same list as an unknown id.
    // "txt" and the null id have no rules, and joining no names gives the empty string.
    const std::pair<const char*, QStringList> table[] = {
        {"K N S J", {QStringLiteral("json")}},
        {"K N S markup", {QStringLiteral("md")}},
        {"K N T S line block markup", {QStringLiteral("html"), QStringLiteral("xml")}},
        {"K N T S line block",
         {QStringLiteral("jsx"), QStringLiteral("tsx"), QStringLiteral("svg"), QStringLiteral("vue"),
          QStringLiteral("plist")}},
        {"K N S hash",
         {QStringLiteral("py"), QStringLiteral("sh"), QStringLiteral("rb"), QStringLiteral("yml"),
          QStringLiteral("toml"), QStringLiteral("yaml")}},
        {"K N S dash", {QStringLiteral("sql")}},
        {"K N S line block",
         {QStringLiteral("js"), QStringLiteral("ts"), QStringLiteral("swift"), QStringLiteral("go"),
          QStringLiteral("rs"), QStringLiteral("java"), QStringLiteral("kt"), QStringLiteral("c"),
          QStringLiteral("cpp"), QStringLiteral("m"), QStringLiteral("php"), QStringLiteral("sol"),
          QStringLiteral("css"), QStringLiteral("scss"), QStringLiteral("desconocido"), QStringLiteral("PY")}},
        {"", {QStringLiteral("txt"), QString()}},
    };
    for (const auto& [expected, ids] : table)
        for (const QString& id : ids)
            EXPECT_EQ(shape(id), QString::fromUtf8(expected)) << id.toStdString();

    const QList<Syntax::Rule> json = Syntax::rules(QStringLiteral("json"));
    EXPECT_EQ(json.size(), 4);
    // The key rule has to come after the string rule, since a key is also a string and would
    // otherwise keep the string colour.
    EXPECT_EQ(json.last().colour, Colour::tag);
    const QList<Syntax::Rule> swift = Syntax::rules(QStringLiteral("swift"));
    EXPECT_EQ(swift.size(), 5);
    EXPECT_EQ(swift.last().options, Options::none);
    // In the order K N S line block, index 3 is the line comment. Its "$" must match at the end of
    // a line and not only at the end of the text, hence the option. The block comment at the end
    // has no anchor and needs none.
    EXPECT_EQ(swift[3].options, Options::anchorsMatchLines);
    EXPECT_EQ(Syntax::rules(QStringLiteral("html")).size(), 7);
}

// Every fixed pattern compiles, both in ICU (the dialect it is written in)
// and, rewritten, in Qt's engine.
TEST(Syntax, EveryFixedPatternCompiles)
{
    for (const Syntax::Rule& rule : everyRule()) {
        EXPECT_TRUE(SyntaxColouring::compile(rule).has_value()) << rule.pattern.toStdString();
        EXPECT_TRUE(CompiledRegex::compile(rule.pattern).ok()) << rule.pattern.toStdString();
    }
    // a pattern that does not compile colours nothing, and the others still apply
    const QList<Syntax::Rule> rules = {{QStringLiteral("(sin cerrar"), Colour::string, Options::none},
                                       {QStringLiteral("let"), Colour::keyword, Options::none}};
    // The opening parenthesis is never closed, so compile returns an empty optional.
    EXPECT_FALSE(SyntaxColouring::compile(rules[0]).has_value());
    EXPECT_EQ(SyntaxColouring::spans(QStringLiteral("let (sin cerrar"), rules), (QList<Span>{{0, 3, Colour::keyword}}));
}

// The rewritten patterns find exactly the matches ICU finds, on a text full
// of what the two engines could disagree about: accents written both ways,
// other scripts and their digits, emoji, every line terminator, white space
// of other kinds, unclosed strings and comments.
TEST(Syntax, QtEngineMatchesWhatIcuMatches)
{
    // A hex escape takes in every hex digit that follows it, so the character right after one must
    // not be 0-9 or a-f; split the literal there if it has to be. The last line leaves a comment
    // and three kinds of quote open, so it should stay last: text added after it could close them.
    const QString corpus = QString::fromUtf8(
        "let año = 3.14; var café = \"dos\\\"tres\" // comentario\r\n"
        "func nin\xcc\x83o() { return caf\xc3\xa9 + 'x\\'y' }\n"
        "if(x)in let\xe2\x80\x8dx letx _let let_ \xd9\xa3\xd9\xa4 \xe0\xa5\xa7\xe0\xa5\xa8 42\xc2\xb2 \xe2\x85\xa0 "
        "\xe2\x92\xb6let\n"
        "# almohadilla\x0bvertical\x0c salto \xc2\x85 nel \xe2\x80\xa8 ls \xe2\x80\xa9 ps\rcr\n"
        "-- guiones\r\n/* bloque\r\n de \xf0\x9f\x98\x80 comentario */ <div class=\"a\"><br/><x:y-z> <!-- nota\n -->\n"
        "{\"clave\" \xe2\x80\x83: 1, \"otra\"\x0b: 2, \"tres\"\xc2\x85: 3, \"c\"\t:\n3} `plantilla\nmultilínea` "
        "\"abierta\n"
        "a \xcc\x81let \xcc\x81 1 x\xcc\x81\xcc\x82if .\xcc\x81\xcc\x82\xcc\x83\xcc\x84if let\xe2\x80\x8bx \xc2\xadnew "
        "None True False self this uint256 12.5.6 1_000 \xd9\xa1\xd9\xa2.\xd9\xa3 x1 1x\n"
        "/* sin cerrar ` sin cerrar ' también \" también");
    for (const Syntax::Rule& rule : everyRule()) {
        // The option has to reach ICU as well. Without it "$" would not match at inner line ends,
        // and the line comment rules would differ for a reason unrelated to the rewriting.
        const auto icu = CompiledRegex::compile(rule.pattern, rule.options == Options::anchorsMatchLines
                                                                  ? CompiledRegex::AnchorsMatchLines
                                                                  : CompiledRegex::NoOption);
        // The loop below reads value(), which needs a successful compile, so a failure ends the
        // test here.
        ASSERT_TRUE(icu.ok());
        QList<std::pair<qsizetype, qsizetype>> expected;
        for (const RegexMatch& m : icu.value().safeMatches(corpus, std::nullopt, 100000, 10.0).matches)
            expected.append({m.range().location, m.range().end()});
        const auto qt = SyntaxColouring::compile(rule);
        ASSERT_TRUE(qt);
        // Both lists hold start and end offsets into the same QString, counted in UTF-16 units, so
        // an emoji outside the basic plane moves later offsets by two in both engines.
        QList<std::pair<qsizetype, qsizetype>> found;
        QRegularExpressionMatchIterator it = qt->globalMatch(corpus);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            found.append({m.capturedStart(), m.capturedEnd()});
        }
        // Comparing whole lists catches a missing, extra or shifted match alike. The message is
        // cut to 60 characters because the keyword pattern holds 81 words.
        EXPECT_EQ(found, expected) << rule.pattern.left(60).toStdString();
    }
}

TEST(SyntaxColouring, LaterRulesOverwriteEarlierOnes)
{
    // strings over keywords and numbers inside them, comments over strings
    const QString py = QStringLiteral("x = \"a # b\" if 1 else None\n# fin");
    // In this text the opening quote is at 4, the "#" at 7 and the "if" at 12. The comment rule
    // comes last and runs from 7 to the line end, so it repaints the tail of the string as well as
    // the keywords and the number after it.
    const QList<Span> s = SyntaxColouring::spans(py, Syntax::rules(QStringLiteral("py")));
    EXPECT_EQ(colourOf(s, 4), QString::number(int(Colour::string))); // the opening quote
    EXPECT_EQ(colourOf(s, 5), QString::number(int(Colour::string)));
    EXPECT_EQ(colourOf(s, 7), QString::number(int(Colour::comment)));  // "#" inside the string starts a comment
    EXPECT_EQ(colourOf(s, 12), QString::number(int(Colour::comment))); // ... to the end of the line
    EXPECT_EQ(colourOf(s, py.indexOf(u"# fin")), QString::number(int(Colour::comment)));
    // No rule matches the plain name "x", so no span covers it.
    EXPECT_EQ(colourOf(s, 0), QStringLiteral("base"));

    // object keys over strings; numbers and keywords outside them
    const QString json = QStringLiteral("{\"if\" : 12, \"v\": \"true\", \"n\": null}");
    // The first key is 5 long, not 4: its pattern also takes the space after the closing quote,
    // while the colon is only looked ahead at. "true" at 18 is first a keyword and then part of
    // the string that starts at 17, so only the string remains. The bare null at 30 has no later
    // rule over it and stays a keyword.
    EXPECT_EQ(SyntaxColouring::spans(json, Syntax::rules(QStringLiteral("json"))),
              (QList<Span>{{1, 5, Colour::tag},
                           {8, 2, Colour::number},
                           {12, 3, Colour::tag},
                           {17, 6, Colour::string},
                           {25, 3, Colour::tag},
                           {30, 4, Colour::keyword}}));

    // a block comment spans lines; "//" inside a string is coloured as a line comment
    const QString js = QStringLiteral("/* a\nb */ let u = \"http://x\"");
    const QList<Span> j = SyntaxColouring::spans(js, Syntax::rules(QStringLiteral("js")));
    EXPECT_EQ(j.first(), (Span{0, 9, Colour::comment}));
    // The two slashes are at 24 in a text of 28 units, so the last span is {24, 4} and takes in
    // the closing quote. The string colour is left on offsets 18 to 23.
    EXPECT_EQ(j.last(), (Span{js.indexOf(u"//"), js.size() - js.indexOf(u"//"), Colour::comment}));
}

TEST(SyntaxColouring, TagsAndMarkupComments)
{
    const QString html = QStringLiteral("<div class=\"a\"><!-- <b> -->\n</div>");
    // The tag pattern stops before ">", so "<div" is 4 long and "</div" is 5. "class" is coloured
    // because it is in the keyword list shared by the languages. The "<b" at 20 matches the tag
    // rule too, but the markup comment, which comes later, covers 15 to 26 in a single span.
    EXPECT_EQ(SyntaxColouring::spans(html, Syntax::rules(QStringLiteral("html"))),
              (QList<Span>{{0, 4, Colour::tag},
                           {5, 5, Colour::keyword},
                           {11, 3, Colour::string},
                           {15, 12, Colour::comment},
                           {28, 5, Colour::tag}}));
}

TEST(SyntaxColouring, PlainTextAndOddTextsAreSafe)
{
    EXPECT_TRUE(SyntaxColouring::spans(QStringLiteral("let x = 1"), Syntax::rules(QStringLiteral("txt"))).isEmpty());
    EXPECT_TRUE(SyntaxColouring::spans(QString(), Syntax::rules(QStringLiteral("js"))).isEmpty());
    // an unpaired surrogate does not stop the colouring of the rest
    QString broken = QStringLiteral("let a = 1 ");
    // Half of a surrogate pair still takes one unit of the QString. It sits at 10, so "return"
    // starts at 12, which is the size of 18 minus 6.
    broken += QChar(0xd800);
    broken += QStringLiteral(" return");
    const QList<Span> s = SyntaxColouring::spans(broken, Syntax::rules(QStringLiteral("js")));
    EXPECT_EQ(s.first(), (Span{0, 3, Colour::keyword}));
    EXPECT_EQ(s.last(), (Span{broken.size() - 6, 6, Colour::keyword}));
}

struct IndentCase
{
    const char* text;
    // An empty optional is the answer for text indented with tabs; a number is a count of spaces.
    std::optional<int> step;
};

// Only binds the parameter type, as LangDetect does.
class IndentationDetect : public testing::TestWithParam<IndentCase>
{
};

TEST_P(IndentationDetect, GuessesTheStep)
{
    EXPECT_EQ(Indentation::detect(QString::fromUtf8(GetParam().text)), GetParam().step);
}

// Text without any indentation gives 4. Two tab lines against two space lines give the spaces'
// step, but two against one give tabs. The expected step is not always the raw width: lines
// indented by 1 and 2 spaces give 2, and by 12 and 24 give 8.
INSTANTIATE_TEST_SUITE_P(Table, IndentationDetect,
                         testing::Values(IndentCase{"{\n  \"a\": {\n    \"b\": 1\n  }\n}", 2},
                                         IndentCase{"a\n    b\n        c", 4}, IndentCase{"a\n\tb", std::nullopt},
                                         IndentCase{"", 4}, IndentCase{"a\nb\nc", 4}, IndentCase{"a\n   b\n      c", 3},
                                         IndentCase{"a\n b\n  c", 2},
                                         IndentCase{"a\n            b\n                        c", 8},
                                         IndentCase{"\ta\n\tb\n  c\n  d", 2}, IndentCase{"\ta\n\tb\n  c", std::nullopt},
                                         // lines of spaces only, and empty lines, say nothing
                                         IndentCase{"a\n      \n\n\n   b", 3},
                                         IndentCase{"\r\n    a\r\n        b\r\n", 4}, IndentCase{"x\n \t a", 2}));

TEST(Indentation, ReadsTheFirst600NonEmptyLinesOnly)
{
    // `count` non-empty lines, every second one indented by 4 spaces, with
    // empty lines between them, then 1,000 tab lines
    const auto text = [](int count) -> QString {
        QString t;
        for (int i = 0; i < count; ++i)
            t += (i % 2 ? QStringLiteral("    x\n\n") : QStringLiteral("x\n"));
        // The 1,000 tab lines far outnumber the space lines, so reading past the limit would turn
        // the answer into tabs. The lambda names QString as its return type because, with Qt's
        // string builder enabled, this sum would otherwise be an expression that refers to the
        // local t after it is gone.
        return t + QStringLiteral("\tt\n").repeated(1000);
    };
    // The limit is used up before the first tab line: 300 of the lines read are indented by 4
    // spaces and none by tabs.
    EXPECT_EQ(Indentation::detect(text(Indentation::linesRead)), 4);
    EXPECT_EQ(Indentation::detect(text(Indentation::linesRead - 1)), 4); // 299 space lines, 1 tab line read
    // Here the two leading lines hold one space indent, and the tab lines that fill the rest of
    // the limit outweigh it.
    EXPECT_EQ(Indentation::detect(text(2)), std::nullopt);
}

TEST(SyntaxColouring, AStoppedRunGivesNoRuns)
{
    const QString text = QStringLiteral("var a = \"x\"; // c\n").repeated(50);
    const QList<Syntax::Rule> rules = Syntax::rules(QStringLiteral("js"));
    std::stop_source source;
    // A token whose source has not been asked to stop must change nothing compared with passing no
    // token.
    EXPECT_EQ(SyntaxColouring::spans(text, rules, source.get_token()), SyntaxColouring::spans(text, rules));
    // A stop request cannot be withdrawn, so the comparison with the normal result has to come
    // before it. The new token shares the state of the source and reports the stop from the start;
    // the result is then empty, not a partial list.
    source.request_stop();
    EXPECT_TRUE(SyntaxColouring::spans(text, rules, source.get_token()).isEmpty());
}
