// SPDX-License-Identifier: GPL-3.0-or-later
#include "smart/Router.h"

#include <QRegularExpression>
#include <QStringView>
#include <QTextBoundaryFinder>

#include "base/L10n.h"
#include "base/Text.h"

namespace {

// Every entry is already in the classifier's normal form: lower case, no
// accents (ñ written as n), single spaces. Order matters: the first entry
// that matches is the one named in the reason.

// A hit means complex at once.
const QStringList complexStems = {
    QStringLiteral("implement"),
    QStringLiteral("refactor"),
    QStringLiteral("migr"),
    QStringLiteral("integr"),
    QStringLiteral("optimiz"),
    QStringLiteral("depur"),
    QStringLiteral("debug"),
    QStringLiteral("rendimiento"),
    QStringLiteral("performance"),
    QStringLiteral("segurid"),
    QStringLiteral("security"),
    QStringLiteral("autentic"),
    QStringLiteral("arquitect"),
    QStringLiteral("disen"),
    QStringLiteral("design"),
    QStringLiteral("desarroll"),
    QStringLiteral("develop"),
    QStringLiteral("construy"),
    QStringLiteral("construi"),
    QStringLiteral("build"),
    QStringLiteral("reescrib"),
    QStringLiteral("rewrite"),
    QStringLiteral("revis"),
    QStringLiteral("review"),
    QStringLiteral("investig"),
    QStringLiteral("analiz"),
    QStringLiteral("soport"),
    QStringLiteral("support"),
    QStringLiteral("concurren"),
    QStringLiteral("algoritm"),
    QStringLiteral("despleg"),
    QStringLiteral("deploy"),
    QStringLiteral("webhook"),
    QStringLiteral("pasarela"),
    QStringLiteral("crash"),
    QStringLiteral("intermitent"),
    QStringLiteral("escalab"),
    QStringLiteral("sincroniz"),
    QStringLiteral("sync"),
    QStringLiteral("encript"),
    QStringLiteral("condicion de carrera"),
    QStringLiteral("race condition"),
};

// Matched as whole words, or anywhere in the text once an entry has phraseSubstring characters:
// "system" is also found inside "filesystem", while "why" and "leak" must stand alone.
const QStringList complexPhrases = {
    QStringLiteral("base de datos"), QStringLiteral("database"),    QStringLiteral("por que"),
    QStringLiteral("why"),           QStringLiteral("no funciona"), QStringLiteral("doesn't work"),
    QStringLiteral("se rompe"),      QStringLiteral("se cierra"),   QStringLiteral("se cuelga"),
    QStringLiteral("dos veces"),     QStringLiteral("a la vez"),    QStringLiteral("al mismo tiempo"),
    QStringLiteral("sin perder"),    QStringLiteral("mas rapido"),  QStringLiteral("mas lento"),
    QStringLiteral("muy lento"),     QStringLiteral("no coincide"), QStringLiteral("memoria"),
    QStringLiteral("leak"),          QStringLiteral("sistema de"),  QStringLiteral("system"),
    QStringLiteral("modulos"),       QStringLiteral("se rompa"),    QStringLiteral("oauth"),
};

// A hit is a medium hint.
const QStringList mediumStems = {
    QStringLiteral("error"),      QStringLiteral("bug"),       QStringLiteral("fall"),
    QStringLiteral("prueba"),     QStringLiteral("test"),      QStringLiteral("clase"),
    QStringLiteral("class"),      QStringLiteral("crea"),      QStringLiteral("create"),
    QStringLiteral("arregl"),     QStringLiteral("corrig"),    QStringLiteral("solucion"),
    QStringLiteral("fix"),        QStringLiteral("repar"),     QStringLiteral("convert"),
    QStringLiteral("planific"),   QStringLiteral("public"),    QStringLiteral("instal"),
    QStringLiteral("prepar"),     QStringLiteral("busca"),     QStringLiteral("mira"),
    QStringLiteral("viabl"),      QStringLiteral("compar"),    QStringLiteral("ventaja"),
    QStringLiteral("averigu"),    QStringLiteral("diagnos"),   QStringLiteral("unific"),
    QStringLiteral("permit"),     QStringLiteral("allow"),     QStringLiteral("mejora"),
    QStringLiteral("improve"),    QStringLiteral("romp"),      QStringLiteral("necesit"),
    QStringLiteral("quiero que"), QStringLiteral("haz que"),   QStringLiteral("make it"),
    QStringLiteral("tiene que"),  QStringLiteral("must"),      QStringLiteral("cache"),
    QStringLiteral("valid"),      QStringLiteral("reorganiz"), QStringLiteral("actualiza el proyecto"),
};

// Compared for equality with a whole word, so "plan" is not found in "planta" as it would be if it
// were a stem.
const QStringList mediumWords = {
    QStringLiteral("api"),       QStringLiteral("apis"),       QStringLiteral("plan"),      QStringLiteral("login"),
    QStringLiteral("tarda"),     QStringLiteral("tardan"),     QStringLiteral("lento"),     QStringLiteral("lenta"),
    QStringLiteral("configura"), QStringLiteral("configurar"), QStringLiteral("configure"), QStringLiteral("setup"),
};

// A hit is a medium hint about broad scope.
const QStringList scopePhrases = {
    QStringLiteral("toda la"),   QStringLiteral("todo el"),         QStringLiteral("todos los"),
    QStringLiteral("todas las"), QStringLiteral("whole"),           QStringLiteral("entire"),
    QStringLiteral("across"),    QStringLiteral("varios archivos"), QStringLiteral("multiple"),
};

// A hit is a light hint.
const QStringList lightStems = {
    QStringLiteral("ortograf"),       QStringLiteral("typo"),    QStringLiteral("docstring"),
    QStringLiteral("comentari"),      QStringLiteral("comment"), QStringLiteral("mayuscul"),
    QStringLiteral("minuscul"),       QStringLiteral("negrita"), QStringLiteral("bold"),
    QStringLiteral("cursiva"),        QStringLiteral("italic"),  QStringLiteral("mensaje de commit"),
    QStringLiteral("commit message"),
};

// A light hint for short texts only.
const QStringList questionStems = {
    QStringLiteral("muestr"),    QStringLiteral("show me"), QStringLiteral("dime"),          QStringLiteral("tell me"),
    QStringLiteral("que hace"),  QStringLiteral("que es "), QStringLiteral("que significa"), QStringLiteral("what is"),
    QStringLiteral("what does"), QStringLiteral("what's"),  QStringLiteral("cual es"),
};

// The two halves of an edit pair ("cambia" … "color").
const QStringList editVerbs = {
    QStringLiteral("cambia"),   QStringLiteral("cambiar"), QStringLiteral("change"),  QStringLiteral("actualiza"),
    QStringLiteral("update"),   QStringLiteral("agrega"),  QStringLiteral("agregar"), QStringLiteral("anade"),
    QStringLiteral("anadir"),   QStringLiteral("add"),     QStringLiteral("set "),    QStringLiteral("ajusta"),
    QStringLiteral("modifica"), QStringLiteral("edita"),   QStringLiteral("make "),
};

// Looked up as stems, so "text" also covers "textos". The trailing space in "ano " forces a
// whole-word match and keeps "anotar" out; it has to stay.
const QStringList editObjects = {
    QStringLiteral("color"),      QStringLiteral("texto"),      QStringLiteral("titulo"),
    QStringLiteral("nombre"),     QStringLiteral("etiqueta"),   QStringLiteral("label"),
    QStringLiteral("icono"),      QStringLiteral("padding"),    QStringLiteral("margen"),
    QStringLiteral("puerto"),     QStringLiteral("fondo"),      QStringLiteral("tamano"),
    QStringLiteral("fuente"),     QStringLiteral("background"), QStringLiteral("text"),
    QStringLiteral("title"),      QStringLiteral("icon"),       QStringLiteral("name"),
    QStringLiteral("port"),       QStringLiteral("size"),       QStringLiteral("font"),
    QStringLiteral("year"),       QStringLiteral("ano "),       QStringLiteral("version"),
    QStringLiteral("comentario"), QStringLiteral("comment"),    QStringLiteral("dependencia"),
    QStringLiteral("clave"),      QStringLiteral("gitignore"),  QStringLiteral("docstring"),
    QStringLiteral("import"),     QStringLiteral("linea"),      QStringLiteral("logo"),
    QStringLiteral("valor"),      QStringLiteral("value"),      QStringLiteral("timeout"),
    QStringLiteral("enlace"),     QStringLiteral("link"),       QStringLiteral("copyright"),
};

// Plain substrings of the folded text that join a second task to the first.
const QStringList connectives = {
    QStringLiteral(" y luego"),   QStringLiteral(" y despues"), QStringLiteral(" ademas"),
    QStringLiteral(" tambien"),   QStringLiteral(" y agrega"),  QStringLiteral(" y dime"),
    QStringLiteral(" y publica"), QStringLiteral(" y muestra"), QStringLiteral(" y revisa"),
    QStringLiteral(" y crea"),
};

// The character limits apply to the request with its URLs taken out, the word limits to the output
// of words(). A text of exactly 300 characters is not yet long, but one of exactly six non-empty
// lines is.
constexpr qsizetype longText = 300;      // more than this many characters
constexpr qsizetype longLines = 6;       // this many non-empty lines or more
constexpr qsizetype shortFollowUp = 3;   // words
constexpr qsizetype commandWords = 4;    // leading words tested as commands
constexpr qsizetype questionLimit = 80;  // characters
constexpr qsizetype lightLimit = 120;    // characters
constexpr qsizetype editPairLimit = 90;  // characters
constexpr qsizetype commaLimit = 2;      // commas that cancel a light hint
constexpr qsizetype longFollowUp = 14;   // words
constexpr qsizetype phraseSubstring = 6; // characters

// Case- and accent-free form: accents are the non-spacing marks of the
// canonical decomposition, so á becomes a, ü u and ñ n.
QString fold(const QString& s)
{
    // Decomposition splits each accented letter into its base and its marks, which lets the loop
    // drop the marks alone.
    const QString decomposed = s.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar ch = decomposed.at(i);
        // The category has to be read from the whole code point: either half of a pair on its own
        // reports as a surrogate, so a mark outside the basic plane would slip through.
        if (ch.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t ucs = QChar::surrogateToUcs4(ch, decomposed.at(i + 1));
            if (QChar::category(ucs) != QChar::Mark_NonSpacing)
                bare.append(ch).append(decomposed.at(i + 1));
            ++i;
            continue;
        }
        if (ch.category() != QChar::Mark_NonSpacing)
            bare.append(ch);
    }
    // Puts back together what the decomposition split and the loop kept, such as Hangul syllables,
    // so that one character is one unit again where Unicode has a composed form.
    return bare.normalized(QString::NormalizationForm_C).toLower();
}

// The maximal runs of user-perceived characters that are letters or
// numbers; a character counts by its first code point, so a letter with a
// mark the folding kept stays one letter.
QStringList words(const QString& f)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, f);
    qsizetype start = 0;
    qsizetype runStart = -1;
    // start is where the current character begins and end where it stops; the finder gives -1 past
    // the last one. Apostrophes and underscores end a run, so "doesn't work" yields doesn, t and
    // work.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const char32_t first = QStringView(f).mid(start, end - start).toUcs4().value(0);
        const bool wordChar = QChar::isLetterOrNumber(first);
        if (wordChar && runStart < 0)
            runStart = start;
        else if (!wordChar && runStart >= 0) {
            out << f.mid(runStart, start - runStart);
            runStart = -1;
        }
        start = end;
    }
    // A run that reaches the end of the text has no following character to close it.
    if (runStart >= 0)
        out << f.mid(runStart);
    return out;
}

// An apostrophe in an entry stands for the word break the text has there.
QString asWords(const QString& entry)
{
    // "what's" becomes "what s", the form the joined words of a text have, since words() breaks at
    // the apostrophe as well.
    QString s = entry;
    s.replace(QLatin1Char('\''), QLatin1Char(' '));
    return s;
}

// Finds the first entry, in table order and not text order, that occurs in the request: stems
// first, then phrases, then exact words. padded and w must come from the same folded text. The
// entry is returned as the table writes it, apostrophe included, because it is shown to the user
// in the reason.
std::optional<QString> hit(const QString& padded, const QStringList& w, const QStringList& stems,
                           const QStringList& phrases, const QStringList& exact)
{
    for (const QString& stem : stems) {
        const QString spaced = asWords(stem);
        QStringView s = QStringView(spaced);
        // Outer spaces are trimmed for the search, yet the test below looks at the untrimmed
        // entry. So "set " counts as an entry with a space and is searched as " set ", which finds
        // the word "set" but not "settings".
        while (!s.isEmpty() && (s.front() == QLatin1Char(' ') || s.front() == QLatin1Char('\t')))
            s = s.mid(1);
        while (!s.isEmpty() && (s.back() == QLatin1Char(' ') || s.back() == QLatin1Char('\t')))
            s.chop(1);
        if (spaced.contains(QLatin1Char(' '))) {
            if (padded.contains(QLatin1Char(' ') + s.toString() + QLatin1Char(' ')))
                return stem.trimmed();
        } else {
            // A stem without spaces matches the start of a word only: "migr" finds "migrar" and
            // "migration", but not "emigrar".
            for (const QString& word : w)
                if (word.startsWith(stem))
                    return stem;
        }
    }
    for (const QString& phrase : phrases) {
        const QString p = asWords(phrase);
        // The length is taken after the apostrophe became a space. Short phrases need a space on
        // both sides, as they would otherwise turn up inside unrelated words.
        if (padded.contains(QLatin1Char(' ') + p + QLatin1Char(' '))
            || (Text::graphemeCount(p) >= phraseSubstring && padded.contains(p)))
            return phrase;
    }
    for (const QString& entry : exact)
        if (w.contains(entry))
            return entry;
    return std::nullopt;
}

QString asks(const QString& what)
{
    // One localised text with the hit as its argument.
    return tr_("pide «%1»").arg(what);
}

} // namespace

// Tested as prefixes, but only against the first commandWords words of a request, where an order
// usually stands. Entries must be in folded form, like the tables above.
const QStringList Router::commandStems = {
    QStringLiteral("renombr"),  QStringLiteral("rename"),    QStringLiteral("traduc"), QStringLiteral("translat"),
    QStringLiteral("formatea"), QStringLiteral("formatear"), QStringLiteral("explic"), QStringLiteral("explain"),
    QStringLiteral("resum"),    QStringLiteral("summar"),    QStringLiteral("quita"),  QStringLiteral("elimina"),
    QStringLiteral("remove"),   QStringLiteral("borra"),     QStringLiteral("delete"), QStringLiteral("pon"),
    QStringLiteral("ponle"),    QStringLiteral("mueve"),     QStringLiteral("ordena"), QStringLiteral("sort"),
    QStringLiteral("centra"),
};

// Runs a cascade in which the first rule that decides wins: signs of heavy work, a very short
// follow-up, light hints, medium hints, an edit pair, a longer follow-up and finally complex.
// Moving a rule changes results. previous is the route of the preceding task, if there is one; the
// string is the localised reason for the choice.
std::pair<Route, QString> Router::classify(const QString& request, std::optional<Route> previous)
{
    // One per thread: callers may classify on any thread.
    thread_local const QRegularExpression url(QStringLiteral("https?://\\S+"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    const QString t = request.trimmed();
    // Remembered before the URLs are replaced, because a URL later cancels a light hint. They are
    // taken out so that their length and path words, say "debug", do not count as part of the
    // request; the space keeps the neighbouring words apart.
    const bool hasURL = t.contains(url);
    QString c = t;
    c.replace(url, QStringLiteral(" "));
    qsizetype lines = 0;
    // Only truly empty lines are skipped; a line holding just spaces still counts.
    for (QStringView piece : QStringView(c).split(QLatin1Char('\n')))
        if (!piece.isEmpty())
            ++lines;
    const QString f = fold(c);
    const QStringList w = words(f);
    // One space around every word, the first and last included, lets " x " serve as a whole-word
    // test anywhere in the text.
    const QString padded = QLatin1Char(' ') + w.join(QLatin1Char(' ')) + QLatin1Char(' ');

    // These look at the text itself and not at the words, since splitting would lose the
    // backticks. The folded form makes "Traceback" match whatever its case.
    if (c.contains(QLatin1String("```")) || f.contains(QLatin1String("traceback"))
        || f.contains(QLatin1String("exception in")))
        return {Route::complex, tr_("incluye código")};
    if (Text::longerThan(c, longText) || lines >= longLines)
        return {Route::complex, tr_("mensaje largo")};
    // Comes before the follow-up rule, so "arregla el crash" goes to complex even after a simple
    // task, though it has only three words.
    if (const auto h = hit(padded, w, complexStems, complexPhrases, {}))
        return {Route::complex, asks(*h)};
    // So few words say little on their own. This outranks the medium hints: "corrige el error"
    // after a simple task stays simple.
    if (previous && w.size() <= shortFollowUp)
        return {*previous, tr_("sigue la tarea anterior")};

    // Kept for later instead of returned, because a light hint outranks it: "corrige un error de
    // ortografia" has the medium hit "error", yet ends as simple through "ortograf".
    std::optional<QString> medium = hit(padded, w, mediumStems, {}, mediumWords);
    if (!medium)
        medium = hit(padded, w, {}, scopePhrases, {});

    std::optional<QString> light = hit(padded, w, lightStems, {}, {});
    // Four words leave room for a polite opening: in "por favor renombra la variable" the command
    // is the third word. The loop bound also covers requests with fewer words.
    for (qsizetype i = 0; !light && i < std::min(w.size(), commandWords); ++i)
        for (const QString& stem : commandStems)
            if (w.at(i).startsWith(stem)) {
                // The reason quotes the folded word from the request, "renombra", and not the bare
                // stem "renombr".
                light = w.at(i);
                break;
            }
    // Stems such as "que es" are common in long explanations too, so they count as a question only
    // in a text of up to 80 characters.
    if (!light && !Text::longerThan(c, questionLimit))
        light = hit(padded, w, questionStems, {}, {});

    // A URL, a joining phrase or two commas suggest more than one small task. Dropping the hint
    // does not settle the route; the rules below still decide. Commas inside URLs do not count, as
    // f was made without them.
    if (light) {
        bool joined = false;
        for (const QString& conn : connectives)
            joined = joined || f.contains(conn);
        if (hasURL || joined || f.count(QLatin1Char(',')) >= commaLimit)
            light.reset();
    }
    // A light hint in a text over 120 characters is passed over, and the medium hint gets its
    // turn.
    if (light && !Text::longerThan(c, lightLimit))
        return {Route::simple, asks(*light)};
    if (medium)
        return {Route::complex, asks(*medium)};
    // Verb and object are searched separately, so their order and distance do not matter, but both
    // must be there. "cambia el color del boton" gives simple with the reason "cambia color";
    // "cambia" alone decides nothing.
    if (!Text::longerThan(c, editPairLimit)) {
        const auto verb = hit(padded, w, editVerbs, {}, {});
        const auto object = verb ? hit(padded, w, editObjects, {}, {}) : std::nullopt;
        if (verb && object)
            return {Route::simple, asks(*verb + QLatin1Char(' ') + *object)};
    }
    // Reached only when no hint has decided, so up to 14 words can still inherit the route without
    // hiding any evidence found above.
    if (previous && w.size() <= longFollowUp)
        return {*previous, tr_("sigue la tarea anterior")};
    // Also the result for an empty request without a previous route, which passes every test above
    // without a hit.
    return {Route::complex, tr_("en la duda, el modelo potente")};
}
