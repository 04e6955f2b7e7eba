// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/SafeMarkdown.h"

#include "message/InlineMarkdown.h"

namespace {

// Reads inline Markdown and strips the links whose scheme is not on a short list. The reader's
// runs are copied one at a time into a new text; each link's address goes through the scheme
// parser and the list on the way.
bool isSchemeStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSchemeChar(QChar c)
{
    return isSchemeStart(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

} // namespace

const QSet<QString>& SafeMarkdown::allowedSchemes()
{
    static const QSet<QString> schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
    return schemes;
}

QString SafeMarkdown::scheme(const QString& address)
{
    const qsizetype colon = address.indexOf(u':');
    // Covers no colon (-1) and a leading colon (0), and guarantees a first character to look at.
    // "HTTP:x" passes and gives "http"; "/a:b" fails on its slash.
    if (colon <= 0 || !isSchemeStart(address[0]))
        return QString();
    for (qsizetype i = 1; i < colon; ++i) {
        if (!isSchemeChar(address[i]))
            return QString();
    }
    return address.left(colon).toLower();
}

bool SafeMarkdown::allows(const QString& address)
{
    // An address without a scheme looks up the empty text, which is not in the set, so relative
    // links are refused too.
    return allowedSchemes().contains(scheme(address));
}

AttributedText SafeMarkdown::attributed(const QString& text)
{
    AttributedText read = InlineMarkdown::read(text);
    // Rebuilt run by run, so that a run that loses its link joins its
    // neighbours when nothing else tells them apart.
    AttributedText out;
    out.text.reserve(read.text.size());
    qsizetype at = 0;
    for (AttributedText::Run run : std::as_const(read.runs)) {
        // Text between runs carries no style and is copied with a plain run. This needs the runs
        // in text order without overlap: after a run at 2 of length 3, `at` is 5.
        if (run.start > at)
            out.append(read.text.sliced(at, run.start - at), AttributedText::Run());
        if (run.link && !allows(*run.link))
            run.link.reset();
        out.append(read.text.sliced(run.start, run.length), run);
        at = run.start + run.length;
    }
    if (at < read.text.size())
        out.append(read.text.sliced(at), AttributedText::Run());
    return out;
}
