// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/InlineMarkdown.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace {

// Parses inline Markdown in one left-to-right scan over three pieces of shared state: the node
// list, the list of emphasis runs that may still pair, and the stack of open brackets. The main
// loop hands special characters to construct methods, which add to the pending literal text or to
// the nodes and return where to go on; a construct that fails leaves its characters literal.
// Pending text must be flushed before a node is appended, or it would land after that node. A
// bracket that completes a link or image settles the emphasis inside it at once, so that no style
// crosses its edge; the remaining runs are settled when the scan ends, and then the nodes are laid
// out.
enum class NodeKind { text, open, close, linkOpen, linkClose };
enum class Style { emphasis, strong, strikethrough };

// The reader first turns the text into a list of nodes (literal text, and
// the opening and closing marks of styles and links), then walks the list
// once to lay out the attributed text. The list is doubly linked over a
// vector so that marks can be put between nodes in constant time.
struct Node
{
    NodeKind kind = NodeKind::text;
    // Emphasis runs and opening brackets are text nodes too, holding their own characters, so one
    // that never finds a partner shows as written without further work.
    QString text;      // text nodes
    bool code = false; // text of an inline code span
    Style style = Style::emphasis;
    QString address; // link openings
    // Neighbours are indices into the node vector, -1 for none. Indices stay valid when the vector
    // grows, where pointers would not. They follow the order of creation, not the order in the
    // text.
    int prev = -1;
    int next = -1;
};

// A run of "*", "_" or "~" that may open or close emphasis.
struct Delimiter
{
    // The text node that shows the run. Its text loses a character for each one taken from count,
    // so the two must change together.
    int node = -1;
    QChar ch;
    int count = 0;    // characters left in the run
    // Stays fixed while count shrinks, because the rule of three in the emphasis pass works on the
    // full length of the run.
    int original = 0; // characters the run had
    // Both flags can be true at once, as for a "*" between two letters; such a run is tried as a
    // closer first and may serve as an opener later.
    bool canOpen = false;
    bool canClose = false;
    // Links of the list of runs still in play. A removed run is only unlinked and keeps its slot
    // in the vector, so stored indices do not shift.
    int prev = -1;
    int next = -1;
};

// An unmatched "[" or "![".
struct Bracket
{
    int node = -1;
    bool image = false;
    int delimiterBottom = -1; // the last delimiter before the bracket
};

// The part of a link after its "]". A title is checked and skipped but not kept, so there is no
// field for it.
struct Link
{
    QString address;
    qsizetype end = 0; // just after the closing parenthesis
};

// Four ranges, because the digits and the two letter blocks lie between them: 0x2F is followed by
// "0" and 0x40 by "A". This set decides which characters a backslash escapes.
bool isAsciiPunctuation(char16_t c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlnum(char16_t c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}

// The control characters are named one by one because Unicode does not class them as space
// separators. The category test adds the no-break space and its kin, so a "*" followed by one
// cannot open emphasis.
bool isWhitespace(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || QChar::category(c) == QChar::Separator_Space;
}

// Symbols count as punctuation beside the true punctuation categories, so "$", "+" and "~" affect
// emphasis in the same way as a full stop or a quote.
bool isPunctuation(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

// The named character references the reader decodes; any other name stays
// as written.
const std::map<QString, char32_t>& namedReferences()
{
    // Built on the first call and kept from then on, so the returned reference stays valid. Lookup
    // is case-sensitive: "uuml" and "Uuml" are different letters, and "AMP" is not found.
    static const std::map<QString, char32_t> table = {
        {QStringLiteral("amp"), U'&'},      {QStringLiteral("lt"), U'<'},      {QStringLiteral("gt"), U'>'},
        {QStringLiteral("quot"), U'"'},     {QStringLiteral("apos"), U'\''},   {QStringLiteral("nbsp"), 0xA0},
        {QStringLiteral("copy"), 0xA9},     {QStringLiteral("reg"), 0xAE},     {QStringLiteral("trade"), 0x2122},
        {QStringLiteral("hellip"), 0x2026}, {QStringLiteral("mdash"), 0x2014}, {QStringLiteral("ndash"), 0x2013},
        {QStringLiteral("lsquo"), 0x2018},  {QStringLiteral("rsquo"), 0x2019}, {QStringLiteral("ldquo"), 0x201C},
        {QStringLiteral("rdquo"), 0x201D},  {QStringLiteral("laquo"), 0xAB},   {QStringLiteral("raquo"), 0xBB},
        {QStringLiteral("times"), 0xD7},    {QStringLiteral("divide"), 0xF7},  {QStringLiteral("deg"), 0xB0},
        {QStringLiteral("plusmn"), 0xB1},   {QStringLiteral("middot"), 0xB7},  {QStringLiteral("bull"), 0x2022},
        {QStringLiteral("euro"), 0x20AC},   {QStringLiteral("pound"), 0xA3},   {QStringLiteral("yen"), 0xA5},
        {QStringLiteral("cent"), 0xA2},     {QStringLiteral("sect"), 0xA7},    {QStringLiteral("para"), 0xB6},
        {QStringLiteral("iexcl"), 0xA1},    {QStringLiteral("iquest"), 0xBF},  {QStringLiteral("aacute"), 0xE1},
        {QStringLiteral("eacute"), 0xE9},   {QStringLiteral("iacute"), 0xED},  {QStringLiteral("oacute"), 0xF3},
        {QStringLiteral("uacute"), 0xFA},   {QStringLiteral("ntilde"), 0xF1},  {QStringLiteral("uuml"), 0xFC},
        {QStringLiteral("Aacute"), 0xC1},   {QStringLiteral("Eacute"), 0xC9},  {QStringLiteral("Iacute"), 0xCD},
        {QStringLiteral("Oacute"), 0xD3},   {QStringLiteral("Uacute"), 0xDA},  {QStringLiteral("Ntilde"), 0xD1},
        {QStringLiteral("Uuml"), 0xDC},     {QStringLiteral("ordf"), 0xAA},    {QStringLiteral("ordm"), 0xBA},
        {QStringLiteral("larr"), 0x2190},   {QStringLiteral("rarr"), 0x2192},  {QStringLiteral("uarr"), 0x2191},
        {QStringLiteral("darr"), 0x2193},   {QStringLiteral("le"), 0x2264},    {QStringLiteral("ge"), 0x2265},
        {QStringLiteral("ne"), 0x2260},     {QStringLiteral("shy"), 0xAD},
    };
    return table;
}

// Takes a full code point, as a value above 0xFFFF becomes two UTF-16 units in the string and
// would not fit one QChar.
QString fromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

class Reader
{
public:
    // Keeps a view and no copy, so the string behind it must outlive the reader.
    explicit Reader(QStringView text) : m_s(text) {}

    // Meant for one call per reader: the nodes, delimiters and brackets it fills are not cleared,
    // so a second call would add the text again.
    AttributedText read();

private:
    // Nodes.
    int appendNode(Node node);
    int insertAfter(int at, Node node);
    int insertBefore(int at, Node node);
    void flush();

    // Delimiters.
    void pushDelimiter(Delimiter d);
    void removeDelimiter(int d);
    void processEmphasis(int bottom);

    // The constructs, each returning the position after what it read.
    qsizetype codeSpan(qsizetype i);
    qsizetype autolink(qsizetype i);
    qsizetype reference(qsizetype i);
    qsizetype delimiterRun(qsizetype i);
    qsizetype closeBracket(qsizetype i);

    // Gives the decoded text and the position after the ";", or nothing when the "&" is to stay
    // literal.
    std::optional<std::pair<QString, qsizetype>> characterReference(qsizetype i) const;
    // Not const, because a failed title search is remembered for later links.
    std::optional<Link> inlineLink(qsizetype i);
    qsizetype skipLinkSpace(qsizetype i) const;
    qsizetype closingTicks(int length, qsizetype from);
    QString unescaped(QStringView part) const;
    char32_t codePointBefore(qsizetype i) const;
    char32_t codePointAt(qsizetype i) const;
    bool bracketActive(size_t index) const;
    void popBracket();

    QStringView m_s;
    std::vector<Node> m_nodes;
    int m_head = -1;
    int m_tail = -1;
    // Literal text read so far that has no node yet. Gathering it here joins plain text, escapes
    // and decoded references into one node.
    QString m_pending;

    std::vector<Delimiter> m_delimiters;
    // Only the tail is kept, since new runs join at the end and the emphasis pass finds its first
    // run by walking back from here.
    int m_delimiterTail = -1;

    std::vector<Bracket> m_brackets;
    // Every bracket below this index that is not an image was there when a
    // link formed, and a link may not contain another link.
    size_t m_linkWatermark = 0;

    // The maximal backtick runs of the text by length (their starts in
    // order), built when the first backtick is met.
    bool m_ticksScanned = false;
    std::map<int, std::vector<qsizetype>> m_ticks;

    // A title scan that found no closing quote from this position on: any
    // later title opened by the same quote fails as well.
    qsizetype m_noDoubleQuoteFrom = -1;
    qsizetype m_noSingleQuoteFrom = -1;
};

// Links set by the caller are overwritten. The first node also becomes the head, from which the
// final walk starts.
int Reader::appendNode(Node node)
{
    const int index = int(m_nodes.size());
    node.prev = m_tail;
    node.next = -1;
    m_nodes.push_back(std::move(node));
    if (m_tail >= 0)
        m_nodes[size_t(m_tail)].next = index;
    else
        m_head = index;
    m_tail = index;
    return index;
}

// The position must be an existing node. When it is the last one, the tail moves to the new node,
// so that later appends still go to the end of the list.
int Reader::insertAfter(int at, Node node)
{
    const int index = int(m_nodes.size());
    const int after = m_nodes[size_t(at)].next;
    node.prev = at;
    node.next = after;
    // The vector may move its storage here, so the neighbours are reached by index afterwards and
    // no node reference is held across the call.
    m_nodes.push_back(std::move(node));
    m_nodes[size_t(at)].next = index;
    if (after >= 0)
        m_nodes[size_t(after)].prev = index;
    else
        m_tail = index;
    return index;
}

// The mirror of insertAfter: when the position is the first node, the head moves, or the final
// walk would miss the new node.
int Reader::insertBefore(int at, Node node)
{
    const int index = int(m_nodes.size());
    const int before = m_nodes[size_t(at)].prev;
    node.prev = before;
    node.next = at;
    m_nodes.push_back(std::move(node));
    m_nodes[size_t(at)].prev = index;
    if (before >= 0)
        m_nodes[size_t(before)].next = index;
    else
        m_head = index;
    return index;
}

void Reader::flush()
{
    // Without this test, two constructs in a row would put an empty text node between them.
    if (m_pending.isEmpty())
        return;
    Node node;
    node.text = m_pending;
    appendNode(std::move(node));
    m_pending.clear();
}

void Reader::pushDelimiter(Delimiter d)
{
    const int index = int(m_delimiters.size());
    d.prev = m_delimiterTail;
    d.next = -1;
    m_delimiters.push_back(d);
    if (m_delimiterTail >= 0)
        m_delimiters[size_t(m_delimiterTail)].next = index;
    m_delimiterTail = index;
}

// Takes the run out of the pairing only. Its text node stays in the node list, so characters not
// used up by a style still show.
void Reader::removeDelimiter(int d)
{
    Delimiter& delimiter = m_delimiters[size_t(d)];
    if (delimiter.prev >= 0)
        m_delimiters[size_t(delimiter.prev)].next = delimiter.next;
    if (delimiter.next >= 0)
        m_delimiters[size_t(delimiter.next)].prev = delimiter.prev;
    else
        m_delimiterTail = delimiter.prev;
    // The run's own links are lost here, so a caller that walks the list must read the next index
    // before the removal.
    delimiter.prev = delimiter.next = -1;
}

char32_t Reader::codePointBefore(qsizetype i) const
{
    // The start of the text counts as a line break, so that a run there is treated as one after
    // whitespace and can open emphasis.
    if (i <= 0)
        return U'\n';
    const QChar c = m_s[i - 1];
    // A surrogate pair is joined so that its Unicode category can be looked up; half a pair would
    // be classed as neither a symbol nor punctuation.
    if (c.isLowSurrogate() && i >= 2 && m_s[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(m_s[i - 2], c);
    return c.unicode();
}

char32_t Reader::codePointAt(qsizetype i) const
{
    // The end of the text counts as a line break as well, so a run there can close emphasis but
    // not open it.
    if (i >= m_s.size())
        return U'\n';
    const QChar c = m_s[i];
    if (c.isHighSurrogate() && i + 1 < m_s.size() && m_s[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, m_s[i + 1]);
    return c.unicode();
}

// The emphasis pass over the delimiters after `bottom` (-1: all of them):
// each closer, from left to right, takes the nearest fitting opener before
// it. Openers that cannot match a kind of closer are remembered per kind, so
// that no search runs over them twice.
void Reader::processEmphasis(int bottom)
{
    // [character][closer can open][original length % 3]
    std::array<std::array<std::array<int, 3>, 2>, 3> openersBottom;
    // At the start only the bottom itself limits the searches.
    for (auto& byOpen : openersBottom)
        for (auto& byLength : byOpen)
            byLength.fill(bottom);
    const auto charIndex = [](QChar ch) { return ch == u'*' ? 0 : ch == u'_' ? 1 : 2; };

    int closer = -1;
    // Walks back to find the first run after the bottom. The bottom is still linked at this point:
    // a pass removes only runs after its own bottom, and an enclosing bracket's bottom lies no
    // later than that of an inner one.
    for (int d = m_delimiterTail; d >= 0 && d != bottom; d = m_delimiters[size_t(d)].prev)
        closer = d;

    while (closer >= 0) {
        Delimiter& c = m_delimiters[size_t(closer)];
        if (!c.canClose) {
            closer = c.next;
            continue;
        }
        // The slot is chosen by what the matching test reads from the closer. The two lengths of
        // "~" runs, 1 and 2, fall into different slots, so a failed search for "~" does not hide
        // an opener of "~~".
        int& floor = openersBottom[size_t(charIndex(c.ch))][c.canOpen ? 1 : 0][size_t(c.original % 3)];
        int opener = c.prev;
        bool found = false;
        // The floor itself is left out too, as the failed search that set it had already tried
        // that run.
        while (opener >= 0 && opener != bottom && opener != floor) {
            const Delimiter& o = m_delimiters[size_t(opener)];
            if (o.canOpen && o.ch == c.ch) {
                if (c.ch == u'~') {
                    // Strikethrough needs equal lengths on both sides, so "~~a~" stays literal.
                    found = o.count == c.count;
                } else {
                    // The rule of three: if either run could both open and close, lengths that add
                    // up to a multiple of 3 do not pair, unless both are multiples of 3
                    // themselves. In "*foo**bar*" the "**" can do both, and 1 + 2 = 3 keeps it
                    // from pairing with either "*"; the outer two then pair and "**" stays as
                    // text.
                    const bool oddMatch = (c.canOpen || o.canClose) && (o.original + c.original) % 3 == 0
                                          && !(o.original % 3 == 0 && c.original % 3 == 0);
                    found = !oddMatch;
                }
                if (found)
                    break;
            }
            opener = o.prev;
        }
        if (!found) {
            const int next = c.next;
            // The search covered the runs up to the one just before this closer, so the next
            // closer of the same kind can stop there.
            floor = c.prev;
            // A closer that can also open stays in the list, as a later run may still pair with
            // it.
            if (!c.canOpen)
                removeDelimiter(closer);
            closer = next;
            continue;
        }

        Delimiter& o = m_delimiters[size_t(opener)];
        Style style = Style::emphasis;
        int use = 1;
        if (c.ch == u'~') {
            style = Style::strikethrough;
            // The counts are equal here, so both runs are used up in one step.
            use = c.count;
        } else if (c.count >= 2 && o.count >= 2) {
            style = Style::strong;
            use = 2;
        }
        // At most two characters are taken per round for "*" and "_". Longer runs go round again:
        // "***a***" gives strong first, leaving 1 and 1, and then emphasis.
        o.count -= use;
        c.count -= use;
        m_nodes[size_t(o.node)].text.chop(use);
        m_nodes[size_t(c.node)].text.remove(0, use);
        Node open;
        open.kind = NodeKind::open;
        open.style = style;
        Node close;
        close.kind = NodeKind::close;
        close.style = style;
        // The marks go right against the two runs, on the inner side. A later round with the same
        // runs inserts between them and the earlier marks, so its style encloses the first:
        // "***a***" becomes emphasis around strong around "a".
        insertAfter(o.node, open);
        insertBefore(c.node, close);

        // The delimiters between the pair can no longer match anything.
        int between = o.next;
        while (between >= 0 && between != closer) {
            const int next = m_delimiters[size_t(between)].next;
            removeDelimiter(between);
            between = next;
        }
        // An opener with characters left stays linked and can pair with a later closer.
        if (m_delimiters[size_t(opener)].count == 0)
            removeDelimiter(opener);
        // A closer with characters left is kept as the current one, so the loop looks for another
        // opener for the rest of it.
        if (m_delimiters[size_t(closer)].count == 0) {
            const int next = m_delimiters[size_t(closer)].next;
            removeDelimiter(closer);
            closer = next;
        }
    }

    // Whatever is left after the bottom stays literal text.
    while (m_delimiterTail >= 0 && m_delimiterTail != bottom)
        removeDelimiter(m_delimiterTail);
}

qsizetype Reader::closingTicks(int length, qsizetype from)
{
    // One scan of the whole text serves all the later lookups. It runs from left to right, so each
    // list of starts is sorted, as the binary search below needs.
    if (!m_ticksScanned) {
        m_ticksScanned = true;
        const qsizetype n = m_s.size();
        for (qsizetype i = 0; i < n;) {
            if (m_s[i] != u'`') {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < n && m_s[j] == u'`')
                ++j;
            // The cap keeps the length within int.
            m_ticks[int(std::min<qsizetype>(j - i, 1 << 30))].push_back(i);
            i = j;
        }
    }
    const auto found = m_ticks.find(length);
    if (found == m_ticks.end())
        return -1;
    const std::vector<qsizetype>& starts = found->second;
    // Finds the first run of exactly this length at or after the given position; longer and
    // shorter runs are under other keys and are passed over.
    const auto it = std::lower_bound(starts.begin(), starts.end(), from);
    return it == starts.end() ? -1 : *it;
}

qsizetype Reader::codeSpan(qsizetype i)
{
    const qsizetype n = m_s.size();
    qsizetype j = i;
    while (j < n && m_s[j] == u'`')
        ++j;
    const qsizetype length = j - i;
    const qsizetype closer = length > (1 << 30) ? -1 : closingTicks(int(length), j);
    // With no closing run the whole opening run becomes text. Going on after just one backtick
    // would let the rest of the run be tried as a shorter opener.
    if (closer < 0) {
        m_pending += m_s.sliced(i, length);
        return j;
    }
    QStringView content = m_s.sliced(j, closer - j);
    // One space at each end is padding (it lets a span begin or end with a
    // backtick), unless the span is all spaces.
    if (content.size() >= 2 && content.front() == u' ' && content.back() == u' '
        && content.count(u' ') != content.size())
        content = content.sliced(1, content.size() - 2);
    flush();
    Node node;
    node.text = content.toString();
    node.code = true;
    appendNode(std::move(node));
    return closer + length;
}

qsizetype Reader::autolink(qsizetype i)
{
    const qsizetype n = m_s.size();
    // <scheme:address>, the scheme 2 to 32 characters.
    qsizetype j = i + 1;
    if (j < n && isAsciiLetter(m_s[j].unicode())) {
        qsizetype k = j + 1;
        // The scan may reach 33 characters, one more than allowed, so that an overlong scheme is
        // told apart from one of 32 and refused below, while the scan stays bounded.
        while (k < n && k - j < 33
               && (isAsciiAlnum(m_s[k].unicode()) || m_s[k] == u'+' || m_s[k] == u'.' || m_s[k] == u'-'))
            ++k;
        if (k < n && m_s[k] == u':' && k - j >= 2 && k - j <= 32) {
            qsizetype e = k + 1;
            // Spaces, control characters and "<" end the address, and unless a ">" stands there
            // this form fails. The address is taken as written, with no escapes or character
            // references decoded.
            while (e < n && m_s[e] != u'>' && m_s[e] != u'<' && m_s[e].unicode() > 0x20 && m_s[e].unicode() != 0x7F)
                ++e;
            if (e < n && m_s[e] == u'>') {
                const QString address = m_s.sliced(j, e - j).toString();
                flush();
                Node open;
                open.kind = NodeKind::linkOpen;
                open.address = address;
                appendNode(std::move(open));
                Node text;
                text.text = address;
                appendNode(std::move(text));
                Node close;
                close.kind = NodeKind::linkClose;
                appendNode(std::move(close));
                return e + 1;
            }
        }
    }
    // <name@host>
    {
        static const QString localChars = QStringLiteral(".!#$%&'*+/=?^_`{|}~-");
        qsizetype k = j;
        while (k < n && (isAsciiAlnum(m_s[k].unicode()) || localChars.contains(m_s[k])))
            ++k;
        if (k > j && k < n && m_s[k] == u'@') {
            qsizetype e = k + 1;
            bool valid = true;
            int labels = 0;
            while (valid) {
                const qsizetype labelStart = e;
                while (e < n && (isAsciiAlnum(m_s[e].unicode()) || m_s[e] == u'-'))
                    ++e;
                const qsizetype length = e - labelStart;
                // The empty label is tested first: the reads of its first and last characters are
                // valid only when there is at least one.
                if (length == 0 || length > 63 || m_s[labelStart] == u'-' || m_s[e - 1] == u'-') {
                    valid = false;
                    break;
                }
                ++labels;
                // A dot must be followed by another label, so "<a@b.>" fails on the empty label
                // after it. A host without a dot, as in "<a@b>", is accepted.
                if (e < n && m_s[e] == u'.') {
                    ++e;
                    continue;
                }
                break;
            }
            if (valid && labels > 0 && e < n && m_s[e] == u'>') {
                const QString address = m_s.sliced(j, e - j).toString();
                flush();
                Node open;
                open.kind = NodeKind::linkOpen;
                // The scheme is added to the link only; the shown text stays the bare address.
                open.address = u"mailto:" + address;
                appendNode(std::move(open));
                Node text;
                text.text = address;
                appendNode(std::move(text));
                Node close;
                close.kind = NodeKind::linkClose;
                appendNode(std::move(close));
                return e + 1;
            }
        }
    }
    // Only the "<" is taken as text and reading resumes right after it, so Markdown inside an HTML
    // tag or a failed autolink is still read.
    m_pending += u'<';
    return i + 1;
}

std::optional<std::pair<QString, qsizetype>> Reader::characterReference(qsizetype i) const
{
    const qsizetype n = m_s.size();
    qsizetype j = i + 1;
    if (j < n && m_s[j] == u'#') {
        ++j;
        const bool hex = j < n && (m_s[j] == u'x' || m_s[j] == u'X');
        if (hex)
            ++j;
        const qsizetype digitsStart = j;
        char32_t value = 0;
        // The limit on digits keeps the value far from overflow. A further digit then stands where
        // the ";" is expected, and the reference is refused. For "&#x41;" the value goes 4, then 4
        // * 16 + 1 = 65, the letter A.
        while (j < n && j - digitsStart < (hex ? 6 : 7)) {
            const char16_t c = m_s[j].unicode();
            int digit = -1;
            if (isAsciiDigit(c))
                digit = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            if (digit < 0)
                break;
            value = value * (hex ? 16 : 10) + char32_t(digit);
            ++j;
        }
        if (j == digitsStart || j >= n || m_s[j] != u';')
            return std::nullopt;
        // Zero, surrogates and values past the end of Unicode are not usable characters, so the
        // replacement character stands in for them.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = 0xFFFD;
        return std::pair{fromCodePoint(value), j + 1};
    }
    const qsizetype nameStart = j;
    // The limit of 32 keeps a long word after "&" from being scanned to its end.
    while (j < n && j - nameStart < 32 && isAsciiAlnum(m_s[j].unicode()))
        ++j;
    if (j == nameStart || j >= n || m_s[j] != u';')
        return std::nullopt;
    const auto& table = namedReferences();
    const auto found = table.find(m_s.sliced(nameStart, j - nameStart).toString());
    if (found == table.end())
        return std::nullopt;
    return std::pair{fromCodePoint(found->second), j + 1};
}

qsizetype Reader::reference(qsizetype i)
{
    if (const auto decoded = characterReference(i)) {
        // Goes to the pending text and is not scanned again, so a decoded "&#42;" shows a "*" and
        // cannot start emphasis.
        m_pending += decoded->first;
        return decoded->second;
    }
    m_pending += u'&';
    return i + 1;
}

qsizetype Reader::delimiterRun(qsizetype i)
{
    const qsizetype n = m_s.size();
    const QChar ch = m_s[i];
    qsizetype j = i;
    while (j < n && m_s[j] == ch)
        ++j;
    const qsizetype length = j - i;
    // Three or more "~" are not a strikethrough mark. The whole run is taken as text, so that its
    // tail is not read as a shorter run.
    if ((ch == u'~' && length > 2) || length > (1 << 20)) {
        m_pending += m_s.sliced(i, length);
        return j;
    }
    const char32_t before = codePointBefore(i);
    const char32_t after = codePointAt(j);
    // A run can open when text follows it closely. If punctuation follows, whitespace or
    // punctuation must also come before: in a*"b"* the first "*" has a quote after it and a letter
    // before it, so it cannot open. The closing test below is the same with the sides swapped.
    const bool leftFlanking =
        !isWhitespace(after) && (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
    const bool rightFlanking =
        !isWhitespace(before) && (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
    bool canOpen = leftFlanking;
    bool canClose = rightFlanking;
    // "_" is stricter than "*", so that names survive: in "snake_case_name" both marks have
    // letters on each side, may neither open nor close, and stay text.
    if (ch == u'_') {
        canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
        canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
    }
    flush();
    Node node;
    node.text = m_s.sliced(i, length).toString();
    const int index = appendNode(std::move(node));
    // A run that can do neither is left out of the pairing list and remains an ordinary text node.
    if (canOpen || canClose) {
        Delimiter d;
        d.node = index;
        d.ch = ch;
        d.count = int(length);
        d.original = int(length);
        d.canOpen = canOpen;
        d.canClose = canClose;
        pushDelimiter(d);
    }
    return j;
}

// Spaces and tabs with at most one line ending among them.
qsizetype Reader::skipLinkSpace(qsizetype i) const
{
    const qsizetype n = m_s.size();
    bool lineEnding = false;
    while (i < n) {
        const QChar c = m_s[i];
        if (c == u' ' || c == u'\t') {
            ++i;
        } else if ((c == u'\n' || c == u'\r') && !lineEnding) {
            lineEnding = true;
            // A carriage return and line feed together count as one line ending. A second line
            // ending stops the skip, so a link cannot stretch over a blank line.
            i += (c == u'\r' && i + 1 < n && m_s[i + 1] == u'\n') ? 2 : 1;
        } else {
            break;
        }
    }
    return i;
}

// The part must be a view into the reader's own text, as its offset is worked out from the two
// data pointers.
QString Reader::unescaped(QStringView part) const
{
    QString out;
    out.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part[i];
        if (c == u'\\' && i + 1 < part.size() && isAsciiPunctuation(part[i + 1].unicode())) {
            out += part[i + 1];
            ++i;
        } else if (c == u'&') {
            // Character references inside a link part: decoded in place.
            const qsizetype offset = part.data() - m_s.data();
            // Decoding reads from the full text, yet cannot run past the part: parts end before a
            // ">", a ")", a space, a control character or the end of the text, and none of these
            // can belong to a reference.
            if (const auto decoded = characterReference(offset + i)) {
                out += decoded->first;
                // One less than the position after the ";", because the loop adds one.
                i = decoded->second - offset - 1;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

// "(" address [title] ")" right after a "]".
std::optional<Link> Reader::inlineLink(qsizetype i)
{
    const qsizetype n = m_s.size();
    if (i >= n || m_s[i] != u'(')
        return std::nullopt;
    qsizetype p = skipLinkSpace(i + 1);
    Link link;
    if (p < n && m_s[p] == u'<') {
        qsizetype e = p + 1;
        while (e < n && m_s[e] != u'>') {
            const QChar c = m_s[e];
            if (c == u'\n' || c == u'\r' || c == u'<')
                return std::nullopt;
            // An escaped character is stepped over, so "\>" does not end the address.
            e += (c == u'\\' && e + 1 < n) ? 2 : 1;
        }
        if (e >= n)
            return std::nullopt;
        link.address = unescaped(m_s.sliced(p + 1, e - p - 1));
        p = e + 1;
    } else {
        qsizetype e = p;
        int depth = 0;
        while (e < n) {
            const QChar c = m_s[e];
            if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
                break;
            if (c == u'\\' && e + 1 < n && isAsciiPunctuation(m_s[e + 1].unicode())) {
                e += 2;
                continue;
            }
            if (c == u'(') {
                // Parentheses may nest inside a bare address as long as they balance: in "(a(b)c)"
                // the depth goes to 1 and back to 0, and the last ")" at depth 0 ends the address
                // "a(b)c". More than 32 levels refuse the link.
                if (++depth > 32)
                    return std::nullopt;
            } else if (c == u')') {
                if (depth == 0)
                    break;
                --depth;
            }
            ++e;
        }
        if (depth != 0)
            return std::nullopt;
        link.address = unescaped(m_s.sliced(p, e - p));
        p = e;
    }
    const qsizetype afterSpace = skipLinkSpace(p);
    // A title needs whitespace before it. Without that, the check for the closing parenthesis
    // below refuses the link.
    if (afterSpace > p && afterSpace < n
        && (m_s[afterSpace] == u'"' || m_s[afterSpace] == u'\'' || m_s[afterSpace] == u'(')) {
        const QChar open = m_s[afterSpace];
        const QChar close = open == u'(' ? QChar(u')') : open;
        // Titles in parentheses have no memory: their search also gives up at a "(", so its
        // failure does not show that no ")" follows.
        qsizetype* noClose = open == u'"' ? &m_noDoubleQuoteFrom : open == u'\'' ? &m_noSingleQuoteFrom : nullptr;
        const qsizetype start = afterSpace + 1;
        if (noClose && *noClose >= 0 && start >= *noClose)
            return std::nullopt;
        qsizetype e = start;
        bool closed = false;
        while (e < n) {
            const QChar c = m_s[e];
            if (c == u'\\' && e + 1 < n && isAsciiPunctuation(m_s[e + 1].unicode())) {
                e += 2;
                continue;
            }
            if (c == close) {
                closed = true;
                break;
            }
            if (open == u'(' && c == u'(')
                break;
            ++e;
        }
        if (!closed) {
            if (noClose)
                *noClose = start;
            return std::nullopt;
        }
        p = skipLinkSpace(e + 1);
    } else {
        p = afterSpace;
    }
    if (p >= n || m_s[p] != u')')
        return std::nullopt;
    link.end = p + 1;
    return link;
}

// Images stay active below the watermark because an image description may contain links, while a
// link text may not.
bool Reader::bracketActive(size_t index) const
{
    return m_brackets[index].image || index >= m_linkWatermark;
}

void Reader::popBracket()
{
    m_brackets.pop_back();
    // Keeps the watermark no higher than the stack, so that a bracket pushed later gets an index
    // at or above it and starts out active.
    m_linkWatermark = std::min(m_linkWatermark, m_brackets.size());
}

qsizetype Reader::closeBracket(qsizetype i)
{
    if (m_brackets.empty()) {
        m_pending += u']';
        return i + 1;
    }
    const size_t top = m_brackets.size() - 1;
    const Bracket bracket = m_brackets[top];
    // In "[a [b](x) c](y)" the inner link raises the watermark to 1, so the outer bracket at index
    // 0 is dropped here, its "]" becomes text and "(y)" is read as ordinary text.
    if (!bracketActive(top)) {
        popBracket();
        m_pending += u']';
        return i + 1;
    }
    const std::optional<Link> link = inlineLink(i + 1);
    // The bracket is dropped even though its link failed, so the next "]" is matched with the
    // bracket outside it. Emphasis runs between the two stay in play.
    if (!link) {
        popBracket();
        m_pending += u']';
        return i + 1;
    }
    // The last piece of the link text must become a node before the closing mark is appended, or
    // it would fall outside the link.
    flush();
    // The node is emptied and stays in the list, as it is the place after which the link opening
    // is inserted.
    m_nodes[size_t(bracket.node)].text.clear();
    if (!bracket.image) {
        Node open;
        open.kind = NodeKind::linkOpen;
        open.address = link->address;
        insertAfter(bracket.node, open);
        Node close;
        close.kind = NodeKind::linkClose;
        appendNode(close);
    }
    // Pairs the runs inside the brackets and removes those left over, so a "*" within the link
    // text cannot pair with one after the link.
    processEmphasis(bracket.delimiterBottom);
    popBracket();
    // Set after the pop, so that it covers just the brackets around the new link. An image does
    // not set it and leaves them able to form links.
    if (!bracket.image)
        m_linkWatermark = m_brackets.size();
    return link->end;
}

AttributedText Reader::read()
{
    const qsizetype n = m_s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = m_s[i];
        switch (c.unicode()) {
        case u'\\':
            // A backslash before a line break stays: the break itself is
            // kept as written, so it needs no mark.
            if (i + 1 < n && isAsciiPunctuation(m_s[i + 1].unicode())) {
                // The escaped character goes straight to the pending text, so it is not seen as a
                // mark.
                m_pending += m_s[i + 1];
                i += 2;
            } else {
                m_pending += c;
                ++i;
            }
            break;
        case u'`':
            i = codeSpan(i);
            break;
        case u'<':
            i = autolink(i);
            break;
        case u'&':
            i = reference(i);
            break;
        case u'*':
        case u'_':
        case u'~':
            i = delimiterRun(i);
            break;
        case u'!':
            // An escaped "!" does not get here, so "\![a](b)" gives a "!" followed by a link.
            if (i + 1 < n && m_s[i + 1] == u'[') {
                flush();
                Node node;
                node.text = QStringLiteral("![");
                m_brackets.push_back({appendNode(std::move(node)), true, m_delimiterTail});
                i += 2;
            } else {
                m_pending += c;
                ++i;
            }
            break;
        case u'[': {
            flush();
            Node node;
            node.text = QStringLiteral("[");
            m_brackets.push_back({appendNode(std::move(node)), false, m_delimiterTail});
            ++i;
            break;
        }
        case u']':
            i = closeBracket(i);
            break;
        default: {
            // Plain characters up to the next one that may mean something.
            qsizetype j = i + 1;
            // Must stop at the same characters that have a case above; one left out here would be
            // swallowed as plain text whenever it followed a plain character.
            while (j < n) {
                const char16_t d = m_s[j].unicode();
                if (d == u'\\' || d == u'`' || d == u'<' || d == u'&' || d == u'*' || d == u'_' || d == u'~'
                    || d == u'!' || d == u'[' || d == u']')
                    break;
                ++j;
            }
            m_pending += m_s.sliced(i, j - i);
            i = j;
            break;
        }
        }
    }
    flush();
    // Runs after the flush and before the walk: it inserts the remaining style marks into the
    // list. Brackets still open need no step, as their nodes already hold the literal text.
    processEmphasis(-1);

    AttributedText out;
    // No construct shows more characters than it was written with, so the input length is room
    // enough for the text of the nodes.
    out.text.reserve(n);
    // Depths, not flags, because a style can nest in itself: in "*a *b* c*" the depth goes 1, 2,
    // 1, 0, and a flag would end the emphasis after "b".
    int emphasis = 0;
    int strong = 0;
    int strikethrough = 0;
    std::vector<QString> links;
    for (int at = m_head; at >= 0; at = m_nodes[size_t(at)].next) {
        const Node& node = m_nodes[size_t(at)];
        const int step = node.kind == NodeKind::open ? 1 : -1;
        switch (node.kind) {
        case NodeKind::text: {
            AttributedText::Run run;
            run.emphasis = emphasis > 0;
            run.strong = strong > 0;
            run.strikethrough = strikethrough > 0;
            run.code = node.code;
            // The most recently opened link that is not yet closed gives the address.
            if (!links.empty())
                run.link = links.back();
            out.append(node.text, run);
            break;
        }
        case NodeKind::open:
        case NodeKind::close:
            if (node.style == Style::emphasis)
                emphasis += step;
            else if (node.style == Style::strong)
                strong += step;
            else
                strikethrough += step;
            break;
        case NodeKind::linkOpen:
            links.push_back(node.address);
            break;
        case NodeKind::linkClose:
            if (!links.empty())
                links.pop_back();
            break;
        }
    }
    return out;
}

} // namespace

// The reader lives only within this expression, so the caller's string outlasts the view it holds.
AttributedText InlineMarkdown::read(const QString& text)
{
    return Reader(text).read();
}
