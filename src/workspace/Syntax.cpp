// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/Syntax.h"

namespace {

bool isOneOf(const QString& language, std::initializer_list<const char16_t*> ids)
{
    for (const char16_t* id : ids)
        if (language == QStringView(id))
            return true;
    return false;
}

bool isTagLanguage(const QString& l)
{
    return isOneOf(l, {u"html", u"xml", u"svg", u"vue", u"jsx", u"tsx", u"plist"});
}

bool isKeyLanguage(const QString& l)
{
    return isOneOf(l, {u"json"});
}

bool isHashCommentLanguage(const QString& l)
{
    return isOneOf(l, {u"py", u"sh", u"rb", u"yml", u"yaml", u"toml"});
}

bool hasNoCComments(const QString& l)
{
    return isOneOf(l, {u"json", u"md", u"txt"});
}

bool isMarkupCommentLanguage(const QString& l)
{
    return isOneOf(l, {u"html", u"xml", u"md"});
}

} // namespace

const QStringList& Syntax::keywords()
{
    static const QStringList words = {
        QStringLiteral("func"),       QStringLiteral("let"),      QStringLiteral("var"),
        QStringLiteral("if"),         QStringLiteral("else"),     QStringLiteral("for"),
        QStringLiteral("while"),      QStringLiteral("return"),   QStringLiteral("class"),
        QStringLiteral("struct"),     QStringLiteral("enum"),     QStringLiteral("import"),
        QStringLiteral("const"),      QStringLiteral("function"), QStringLiteral("def"),
        QStringLiteral("from"),       QStringLiteral("export"),   QStringLiteral("default"),
        QStringLiteral("async"),      QStringLiteral("await"),    QStringLiteral("try"),
        QStringLiteral("catch"),      QStringLiteral("throw"),    QStringLiteral("new"),
        QStringLiteral("public"),     QStringLiteral("private"),  QStringLiteral("static"),
        QStringLiteral("switch"),     QStringLiteral("case"),     QStringLiteral("break"),
        QStringLiteral("continue"),   QStringLiteral("in"),       QStringLiteral("of"),
        QStringLiteral("true"),       QStringLiteral("false"),    QStringLiteral("nil"),
        QStringLiteral("null"),       QStringLiteral("None"),     QStringLiteral("True"),
        QStringLiteral("False"),      QStringLiteral("self"),     QStringLiteral("this"),
        QStringLiteral("interface"),  QStringLiteral("type"),     QStringLiteral("extends"),
        QStringLiteral("implements"), QStringLiteral("package"),  QStringLiteral("fn"),
        QStringLiteral("pub"),        QStringLiteral("use"),      QStringLiteral("impl"),
        QStringLiteral("guard"),      QStringLiteral("protocol"), QStringLiteral("contract"),
        QStringLiteral("pragma"),     QStringLiteral("mapping"),  QStringLiteral("uint256"),
        QStringLiteral("address"),    QStringLiteral("emit"),     QStringLiteral("require"),
        QStringLiteral("event"),      QStringLiteral("modifier"), QStringLiteral("constructor"),
        QStringLiteral("memory"),     QStringLiteral("storage"),  QStringLiteral("calldata"),
        QStringLiteral("returns"),    QStringLiteral("view"),     QStringLiteral("pure"),
        QStringLiteral("payable"),    QStringLiteral("external"), QStringLiteral("internal"),
        QStringLiteral("override"),   QStringLiteral("virtual"),  QStringLiteral("immutable"),
        QStringLiteral("constant"),   QStringLiteral("string"),   QStringLiteral("bool"),
        QStringLiteral("bytes"),      QStringLiteral("uint"),     QStringLiteral("int"),
    };
    return words;
}

QList<Syntax::Rule> Syntax::rules(const QString& language)
{
    QList<Rule> list;
    if (language.isEmpty() || language == u"txt")
        return list;

    list.append({u"\\b(" + keywords().join(u'|') + u")\\b", Colour::keyword, Options::none});
    list.append({QStringLiteral(R"(\b\d+(\.\d+)?\b)"), Colour::number, Options::none});
    if (isTagLanguage(language))
        list.append({QStringLiteral(R"(</?[A-Za-z][\w:-]*)"), Colour::tag, Options::none});
    list.append({QStringLiteral(R"("(\\.|[^"\\\n])*"|'(\\.|[^'\\\n])*'|`[^`]*`)"), Colour::string, Options::none});
    if (isKeyLanguage(language))
        list.append({QStringLiteral(R"("[^"\n]*"\s*(?=:))"), Colour::tag, Options::none});
    if (isHashCommentLanguage(language)) {
        list.append({QStringLiteral("#.*$"), Colour::comment, Options::anchorsMatchLines});
    } else if (language == u"sql") {
        list.append({QStringLiteral("--.*$"), Colour::comment, Options::anchorsMatchLines});
    } else if (!hasNoCComments(language)) {
        list.append({QStringLiteral("//.*$"), Colour::comment, Options::anchorsMatchLines});
        list.append({QStringLiteral(R"(/\*[\s\S]*?\*/)"), Colour::comment, Options::none});
    }
    if (isMarkupCommentLanguage(language))
        list.append({QStringLiteral(R"(<!--[\s\S]*?-->)"), Colour::comment, Options::none});
    return list;
}
