// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/CodeHighlight.h"

#include "workspace/Syntax.h"
#include "workspace/SyntaxColouring.h"

// Turns code into attributed text whose runs name palette colours. The fence tag is mapped to a
// language id, the rules of that id give coloured spans, and attributed() stitches the spans
// together with the uncoloured gaps between them. Empty code and code over the length limit return
// before any rule is looked up.
QString CodeHighlight::textColour()
{
    return QStringLiteral("text");
}

QString CodeHighlight::colourName(Syntax::Colour colour)
{
    switch (colour) {
    case Syntax::Colour::keyword:
        return QStringLiteral("keyword");
    case Syntax::Colour::string:
        return QStringLiteral("string");
    case Syntax::Colour::number:
        return QStringLiteral("number");
    case Syntax::Colour::comment:
        return QStringLiteral("comment");
    case Syntax::Colour::tag:
        return QStringLiteral("tag");
    }
    // Reached only by a value outside the cases above, which then gets the base colour.
    return textColour();
}

const QList<std::pair<QString, QString>>& CodeHighlight::fenceAliases()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("python"), QStringLiteral("py")},     {QStringLiteral("python3"), QStringLiteral("py")},
        {QStringLiteral("javascript"), QStringLiteral("js")}, {QStringLiteral("typescript"), QStringLiteral("ts")},
        {QStringLiteral("bash"), QStringLiteral("sh")},       {QStringLiteral("shell"), QStringLiteral("sh")},
        {QStringLiteral("zsh"), QStringLiteral("sh")},        {QStringLiteral("console"), QStringLiteral("sh")},
        {QStringLiteral("yaml"), QStringLiteral("yml")},      {QStringLiteral("solidity"), QStringLiteral("sol")},
        {QStringLiteral("markdown"), QStringLiteral("md")},   {QStringLiteral("golang"), QStringLiteral("go")},
        {QStringLiteral("rust"), QStringLiteral("rs")},       {QStringLiteral("ruby"), QStringLiteral("rb")},
        {QStringLiteral("kotlin"), QStringLiteral("kt")},     {QStringLiteral("objc"), QStringLiteral("m")},
        {QStringLiteral("c++"), QStringLiteral("cpp")},       {QStringLiteral("text"), QStringLiteral("txt")},
        {QStringLiteral("plaintext"), QStringLiteral("txt")},
    };
    return table;
}

QString CodeHighlight::fenceLanguage(const QString& tag)
{
    // The comparison is case-sensitive: "python" gives "py", while "Python" comes back unchanged.
    for (const auto& [key, id] : fenceAliases()) {
        if (key == tag)
            return id;
    }
    return tag;
}

AttributedText CodeHighlight::attributed(const QString& code, const QString& language)
{
    AttributedText out;
    out.text = code;
    // Returns without a run, since runs are never empty.
    if (code.isEmpty())
        return out;
    AttributedText::Run base;
    base.start = 0;
    base.length = code.size();
    base.colour = textColour();
    // 29999 units are still coloured; 30000 give one run over the whole text.
    if (code.size() > maxColouredLength) {
        out.runs.append(base);
        return out;
    }
    const QList<SyntaxColouring::Span> spans = SyntaxColouring::spans(code, Syntax::rules(fenceLanguage(language)));
    // The text was set for the early returns above. It is emptied here because append() builds it
    // again along with the runs.
    out.text.clear();
    qsizetype at = 0;
    AttributedText::Run plain = base;
    // Needs the spans in text order without overlaps, as `at` marks the end of what is already
    // copied. For "x = 1" with a number span at 4, "x = " goes in with the text colour, then "1"
    // as a number, and `at` ends at 5.
    for (const SyntaxColouring::Span& span : spans) {
        if (span.start > at)
            out.append(code.sliced(at, span.start - at), plain);
        AttributedText::Run coloured;
        coloured.colour = colourName(span.colour);
        out.append(code.sliced(span.start, span.length), coloured);
        at = span.start + span.length;
    }
    // The code after the last span, or all of it when there are no spans.
    if (at < code.size())
        out.append(code.sliced(at), plain);
    return out;
}
