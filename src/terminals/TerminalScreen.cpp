// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/TerminalScreen.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string_view>

#include <vterm.h>

#include "terminals/TerminalScreenParts.h"

namespace {

using namespace TerminalScreenParts;

// Longest start of a sequence held for the next read; a string longer than
// this (a clipboard write, an image) is dropped, as it would be refused.
constexpr size_t kMaxHeld = 256 * 1024;
// Printable runs shorter than this go through libvterm as they are.
constexpr int kDirectRun = 4;

// Whether a UTF-8 decoder that read `bytes` (the text since the last
// sequence) stands between characters, not inside one; on the safe side,
// not after a lead byte it may read otherwise (C0, C1, F5 and up).
bool betweenCharacters(const unsigned char* bytes, size_t length)
{
    size_t back = 0; // continuation bytes at the end
    while (back < length && back < 6 && (bytes[length - 1 - back] & 0xC0) == 0x80)
        ++back;
    if (back == length)
        return true;
    if (back == 6)
        return false;
    const unsigned char lead = bytes[length - 1 - back];
    if (lead < 0x80)
        return true;
    const size_t needs = (lead >= 0xC2 && lead <= 0xDF)   ? 1
                         : (lead >= 0xE0 && lead <= 0xEF) ? 2
                         : (lead >= 0xF0 && lead <= 0xF4) ? 3
                                                          : 7;
    return back >= needs && needs < 7;
}

// The length in bytes of the character `u` begins with when it takes one
// cell, to libvterm as well, and combines with nothing before it: printable
// ASCII, the Latin letters and signs from U+00A1 to U+017F (but the soft
// hyphen), and the box-drawing and block elements (U+2500 to U+259F), which
// the AI tools draw their frames and bars with; 0 for anything else.
size_t plainChar(const unsigned char* u, size_t left, char32_t& ch)
{
    if (u[0] >= 0x20 && u[0] < 0x7f) {
        ch = u[0];
        return 1;
    }
    if (left >= 2 && u[0] >= 0xC2 && u[0] <= 0xC5 && (u[1] & 0xC0) == 0x80) {
        ch = (char32_t(u[0] & 0x1F) << 6) | char32_t(u[1] & 0x3F);
        return ch >= 0xA1 && ch != 0xAD ? 2 : 0;
    }
    if (left >= 3 && u[0] == 0xE2 && u[1] >= 0x94 && u[1] <= 0x96 && (u[2] & 0xC0) == 0x80) {
        ch = 0x2000 | (char32_t(u[1] & 0x3F) << 6) | char32_t(u[2] & 0x3F);
        return ch <= 0x259F ? 3 : 0;
    }
    return 0;
}

bool noControls(const char* bytes, size_t length)
{
    return std::none_of(bytes, bytes + length, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Bytes at the end of `bytes` that begin a UTF-8 character without all of
// its continuation bytes; 0 when the text ends whole.
size_t incompleteUtf8(const char* bytes, size_t length)
{
    size_t back = 0;
    while (back < length && back < 3 && (static_cast<unsigned char>(bytes[length - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back == length)
        return 0;
    const unsigned char lead = static_cast<unsigned char>(bytes[length - 1 - back]);
    const size_t needs = (lead >= 0xC2 && lead <= 0xDF)   ? 1
                         : (lead >= 0xE0 && lead <= 0xEF) ? 2
                         : (lead >= 0xF0 && lead <= 0xF4) ? 3
                                                          : 0;
    return needs > back ? back + 1 : 0;
}

// The combining mark (or zero-width joiner) that `bytes` begins with, whole,
// or 0.
char32_t leadingCombiningMark(const char* bytes, size_t length)
{
    const auto* u = reinterpret_cast<const unsigned char*>(bytes);
    size_t n = 0;
    char32_t c = 0;
    if (length >= 2 && (u[0] & 0xE0) == 0xC0) {
        n = 2;
        c = char32_t(u[0] & 0x1F);
    } else if (length >= 3 && (u[0] & 0xF0) == 0xE0) {
        n = 3;
        c = char32_t(u[0] & 0x0F);
    } else if (length >= 4 && (u[0] & 0xF8) == 0xF0) {
        n = 4;
        c = char32_t(u[0] & 0x07);
    } else {
        return 0;
    }
    for (size_t k = 1; k < n; ++k) {
        if ((u[k] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | char32_t(u[k] & 0x3F);
    }
    if (QString::fromUcs4(&c, 1).toUtf8().size() != qsizetype(n))
        return 0; // an overlong or invalid form: libvterm's matter
    const QChar::Category category = QChar::category(c);
    return (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing || c == 0x200D) ? c : 0;
}

} // namespace

TerminalScreen::TerminalScreen(int rows, int cols, int scrollbackLines)
    : m_rows(std::max(rows, 1)), m_cols(std::max(cols, 1)), m_sbCapacity(std::max(scrollbackLines, 0))
{
    m_main.resize(m_rows);
    m_altLines.resize(m_rows);
    for (Line& l : m_main)
        l.cells.assign(m_cols, Cell{});
    for (Line& l : m_altLines)
        l.cells.assign(m_cols, Cell{});
    m_sb.resize(m_sbCapacity);
    m_vt = vterm_new(m_rows, m_cols);
    vterm_set_utf8(m_vt, 1);
    m_state = vterm_obtain_state(m_vt);
    installCallbacks();
    vterm_state_set_bold_highbright(m_state, 0);
    vterm_state_reset(m_state, 1);
}

TerminalScreen::~TerminalScreen()
{
    vterm_free(m_vt);
}

void TerminalScreen::toVterm(const char* bytes, size_t length)
{
    if (length == 0)
        return;
    if (m_cursorLag > 0) {
        // A carriage return puts the cursor at the start of its line from
        // wherever it stands (no side margins while text is put directly),
        // and a combining mark right after it combines with nothing.
        if (bytes[0] == '\r')
            m_cursorLag = 0;
        else
            syncCursor();
    }
    vterm_input_write(m_vt, bytes, length);
}

void TerminalScreen::syncCursor()
{
    if (m_cursorLag == 0)
        return;
    const int lag = m_cursorLag;
    m_cursorLag = 0;
    // libvterm's cursor goes up to the last character put directly, which
    // it then prints itself, on its cell's pen: so its own account of the
    // last glyph (a combining mark that follows joins it) is as if it had
    // printed the whole run. CSI n C without the cost of a formatted print.
    char move[24] = "\x1b[";
    size_t size = 2;
    if (lag > 1) {
        char digits[8];
        int n = 0;
        for (int v = lag - 1; v > 0; v /= 10)
            digits[n++] = char('0' + v % 10);
        while (n > 0)
            move[size++] = digits[--n];
        move[size++] = 'C';
    } else {
        size = 0;
    }
    const char32_t ch = m_lastGlyph[0];
    if (ch < 0x80) {
        move[size++] = char(ch);
    } else if (ch < 0x800) {
        move[size++] = char(0xC0 | (ch >> 6));
        move[size++] = char(0x80 | (ch & 0x3F));
    } else {
        move[size++] = char(0xE0 | (ch >> 12));
        move[size++] = char(0x80 | ((ch >> 6) & 0x3F));
        move[size++] = char(0x80 | (ch & 0x3F));
    }
    const Cell pen = m_pen;
    m_pen = m_lagGlyphPen;
    vterm_input_write(m_vt, move, size);
    m_pen = pen;
}

void TerminalScreen::write(const char* bytes, size_t length)
{
    if (m_held.empty()) {
        toVterm(bytes, length);
        return;
    }
    m_held.append(bytes, length);
    toVterm(m_held.data(), m_held.size());
    if (m_held.capacity() > 64 * 1024)
        std::string().swap(m_held); // a long string passed: give its room back
    else
        m_held.clear();
}

void TerminalScreen::replaceWide(char* text, size_t length)
{
    // Every such character is four bytes long and starts with 0xF0.
    for (char* p = text; (p = static_cast<char*>(std::memchr(p, 0xF0, size_t(text + length - p)))) != nullptr; ++p) {
        if (text + length - p < 4)
            break;
        auto* u = reinterpret_cast<unsigned char*>(p);
        if ((u[1] & 0xC0) != 0x80 || (u[2] & 0xC0) != 0x80 || (u[3] & 0xC0) != 0x80)
            continue;
        const char32_t c = (char32_t(u[0] & 0x07) << 18) | (char32_t(u[1] & 0x3F) << 12) | (char32_t(u[2] & 0x3F) << 6)
                           | char32_t(u[3] & 0x3F);
        if (!wideSinceLibvterm(c))
            continue;
        const char32_t standIn = c + kStandInShift;
        u[1] = static_cast<unsigned char>(0x80 | ((standIn >> 12) & 0x3F));
        u[2] = static_cast<unsigned char>(0x80 | ((standIn >> 6) & 0x3F));
        u[3] = static_cast<unsigned char>(0x80 | (standIn & 0x3F));
        p += 3;
    }
}

void TerminalScreen::feed(const char* input, size_t length)
{
    using Kind = SequenceWatch::Kind;
    constexpr size_t npos = std::string::npos;
    SequenceWatch& w = m_watch;
    const char* bytes = input;
    size_t start = 0;
    size_t i = 0;
    // A combining mark that begins this read belongs to the character the
    // last one ended with; libvterm loses it when that character stands in
    // the last column, waiting to wrap, so it is put on that cell here.
    while (w.idle() && m_held.empty() && m_edgeRow >= 0 && !m_edgeShort && start < length) {
        const char32_t mark = leadingCombiningMark(bytes + start, length - start);
        if (!mark)
            break;
        Line& line = lineAt(m_edgeRow);
        const int col = (m_cols >= 2 && line.cells[size_t(m_cols - 1)].width == 0) ? m_cols - 2 : m_cols - 1;
        const auto it =
            std::find_if(line.marks.begin(), line.marks.end(), [col](const auto& m) { return m.first == col; });
        if (it != line.marks.end())
            it->second.push_back(mark);
        else
            line.marks.emplace_back(col, std::u32string(1, mark));
        if (m_lastGlyphLength > 0 && m_lastGlyphLength < 8)
            m_lastGlyph[m_lastGlyphLength++] = mark;
        m_changed = true;
        start += size_t(QString::fromUcs4(&mark, 1).toUtf8().size());
        i = start;
    }
    // A character the last read cut off is completed from this one.
    if (w.idle() && !m_held.empty()) {
        while (start < length && incompleteUtf8(m_held.data(), m_held.size()) > 0
               && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80)
            m_held.push_back(bytes[start++]);
        i = start;
        if (incompleteUtf8(m_held.data(), m_held.size()) == 0)
            replaceWide(m_held.data(), m_held.size());
    }
    // Text from `from` to `to` (no sequence in it) has its wide characters
    // replaced, in a copy of the read.
    auto replaceIn = [&](size_t from, size_t to) {
        if (to <= from || !std::memchr(bytes + from, 0xF0, to - from))
            return;
        if (bytes == input) {
            m_copy.assign(input, length);
            bytes = m_copy.data();
        }
        replaceWide(m_copy.data() + from, to - from);
    };
    // Where the sequence being read began in this chunk; npos when it began
    // in an earlier one (and is held, or being dropped).
    size_t seq = npos;
    auto pass = [&] {
        write(bytes + start, i - start);
        start = i;
    };
    // A sequence begins with the ESC at `at`; one being dropped ends there.
    auto begin = [&](size_t at) {
        if (m_dropHeld) {
            m_dropHeld = false;
            start = at;
        }
        seq = at;
    };
    // The sequence ended with the byte before i; a dropped one leaves no trace.
    auto dropped = [&] {
        if (!m_dropHeld)
            return false;
        m_dropHeld = false;
        start = i;
        return true;
    };
    while (i < length) {
        if (w.idle()) {
            const void* esc = std::memchr(bytes + i, 0x1b, length - i);
            const size_t textEnd = esc ? size_t(static_cast<const char*>(esc) - bytes) : length;
            replaceIn(i, textEnd);
            // (not after a character the last read cut off that this one
            // did not complete: libvterm's decoder would stand inside it)
            const bool whole =
                m_held.empty()
                || betweenCharacters(reinterpret_cast<const unsigned char*>(m_held.data()), m_held.size());
            if (m_directText && textEnd - i >= size_t(kDirectRun) && !m_dropHeld && whole) {
                // What came before goes first; a character the read cut off
                // at the end waits, as below.
                const size_t end = esc ? textEnd : textEnd - incompleteUtf8(bytes + i, textEnd - i);
                write(bytes + start, i - start);
                writeText(bytes + i, end - i);
                start = end;
            } else {
                // Shifts in text that libvterm gets as it is count too.
                for (size_t k = i; k < textEnd; ++k)
                    if (static_cast<unsigned char>(bytes[k]) < 0x20)
                        w.control(static_cast<unsigned char>(bytes[k]));
            }
            if (!esc) {
                i = length;
                break;
            }
            i = textEnd;
            w.next(0x1b);
            begin(i);
            ++i;
            continue;
        }
        SequenceWatch::Event e;
        // Most sequences are plain CSI (SGR, cursor moves, erases): read at once.
        const size_t csi =
            seq == i - 1 ? w.plainCsi(reinterpret_cast<const unsigned char*>(bytes) + i, length - i, e) : 0;
        if (csi > 0)
            i += csi;
        else
            e = w.next(static_cast<unsigned char>(bytes[i++]));
        if (e.stringCut && m_dropHeld) {
            // The string being dropped ended at the ESC before this byte.
            m_dropHeld = false;
            if (i >= 2) {
                start = seq = i - 2;
            } else {
                m_held.assign(1, '\x1b'); // it ended the previous read
                start = i - 1;
                seq = npos;
            }
        }
        if (e.kind == Kind::None || e.kind == Kind::Began) {
            if (e.kind == Kind::Began)
                begin(i - 1);
            continue;
        }
        // The sequence ended with this byte; one being dropped leaves no trace.
        if (dropped())
            continue;
        if (e.overlong) {
            // Too many arguments for libvterm: the sequence goes nowhere.
            if (seq != npos)
                write(bytes + start, seq - start);
            else
                m_held.clear(); // its start, held from the last read
            start = i;
            continue;
        }
        bool applied = false;
        if (e.kind == Kind::Sgr && m_directText && seq != npos && noControls(bytes + seq + 1, i - seq - 1)) {
            // (a control inside is libvterm's to execute, or to cancel the
            // sequence with) What came before takes the pen as it was.
            write(bytes + start, seq - start);
            start = seq;
            applied = applySgr(w.sgrParams());
            if (applied)
                start = i; // libvterm does not get the sequence
        }
        if (!applied && m_penStale && (e.kind == Kind::Sgr || !w.penFree())) {
            // libvterm's pen first, then the sequence that may use it.
            if (seq != npos) {
                write(bytes + start, seq - start);
                start = seq;
            }
            syncPen();
        }
        switch (e.kind) {
        case Kind::None:
        case Kind::Began:
        case Kind::Ended:
            break;
        case Kind::CursorMayMove:
            pass();
            keepCursorInside();
            break;
        case Kind::EraseScrollback:
            // Erasing the scroll-back is left by libvterm to the screen
            // layer it does not run here.
            pass();
            m_sbCount = 0;
            m_sbHead = 0;
            logCleared();
            m_changed = true;
            break;
        case Kind::Repeat:
            // libvterm sees a final it ignores instead.
            write(bytes + start, i - 1 - start);
            toVterm("}", 1);
            start = i;
            if (!e.ignored)
                repeatLastGlyph(e.count);
            break;
        case Kind::Sgr:
            // The pen as libvterm (or applySgr) leaves it after the sequence, then faint.
            pass();
            if (e.faint)
                m_pen.attrs = uint8_t(*e.faint ? (m_pen.attrs | Faint) : (m_pen.attrs & ~Faint));
            break;
        }
    }
    if (w.idle()) {
        // An incomplete UTF-8 character at the end waits for its other
        // bytes as well: libvterm shows one split between writes as U+FFFD.
        std::string joined;
        const char* text = bytes + start;
        size_t n = length - start;
        if (!m_held.empty()) {
            joined.swap(m_held);
            joined.append(text, n);
            text = joined.data();
            n = joined.size();
        }
        const size_t tail = incompleteUtf8(text, n);
        if (n > tail)
            toVterm(text, n - tail);
        m_held.assign(text + n - tail, tail);
        return;
    }
    // The read ended inside a sequence: its start waits for the rest.
    if (m_dropHeld)
        return;
    if (seq == npos) {
        m_held.append(bytes + start, length - start);
    } else {
        write(bytes + start, seq - start);
        m_held.assign(bytes + seq, length - seq);
    }
    if (m_held.size() > kMaxHeld) {
        std::string().swap(m_held);
        m_dropHeld = true;
    }
}

void TerminalScreen::writeText(const char* text, size_t length)
{
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    size_t given = 0; // the bytes up to here are libvterm's already
    size_t k = 0;
    char32_t ch = 0;
    while (k < length) {
        if (plainChar(u + k, length - k, ch) == 0) {
            if (u[k] < 0x20)
                m_watch.control(u[k]);
            ++k;
            continue;
        }
        size_t end = k;
        int count = 0;
        for (size_t n = 1; n > 0;) {
            const size_t ascii = end;
            while (end < length && u[end] >= 0x20 && u[end] < 0x7f)
                ++end;
            count += int(end - ascii);
            n = end < length && u[end] >= 0x80 ? plainChar(u + end, length - end, ch) : 0;
            end += n;
            count += n > 0 ? 1 : 0;
        }
        if (count >= kDirectRun && m_watch.plainText() && betweenCharacters(u, k)) {
            // The cursor must stand where the run begins.
            if (k > given)
                toVterm(text + given, k - given);
            given = k + size_t(putPlain(text + k, end - k, count));
        }
        m_watch.printed();
        k = end;
    }
    toVterm(text + given, length - given);
}

size_t TerminalScreen::putPlain(const char* text, size_t length, int count)
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    pos.col += m_cursorLag;
    if (pos.row < 0 || pos.row >= m_rows || pos.col < 0)
        return 0;
    const VTermLineInfo* info = vterm_state_get_lineinfo(m_state, pos.row);
    if (info && (info->doublewidth || info->doubleheight))
        return 0;
    // The last two columns are libvterm's: the cursor waits to wrap only
    // there, so nothing written here wraps or stands at the edge.
    count = std::min(count, m_cols - 2 - pos.col);
    if (count < kDirectRun - 1)
        return 0;
    Line& line = lineAt(pos.row);
    std::vector<Cell>& cells = line.cells;
    const int from = pos.col;
    const int to = pos.col + count; // below m_cols - 1
    // Halves of wide characters the run parts from their other half.
    if (from > 0 && cells[size_t(from)].width == 0)
        cells[size_t(from - 1)] = Cell{0, 0, cells[size_t(from - 1)].bg, 0, 1, 0};
    if (cells[size_t(to - 1)].width == 2)
        cells[size_t(to)] = Cell{0, 0, cells[size_t(to)].bg, 0, 1, 0};
    Cell cell = m_pen;
    cell.width = 1;
    const auto* u = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    for (int c = 0; c < count; ++c) {
        if (u[at] < 0x80) {
            cell.ch = u[at++];
        } else {
            at += plainChar(u + at, length - at, cell.ch);
        }
        cells[size_t(from + c)] = cell;
    }
    if (!line.marks.empty())
        std::erase_if(line.marks, [from, to](const auto& m) { return m.first >= from && m.first < to; });
    m_changed = true;
    // What libvterm's report of the last character would have left; its
    // cursor follows when something may read it (syncCursor).
    m_lastGlyph[0] = cell.ch;
    m_lastGlyphLength = 1;
    m_edgeRow = -1;
    m_lagGlyphPen = cell;
    m_cursorLag += count;
    return at;
}

bool TerminalScreen::applySgr(std::span<const int> params)
{
    // (the watch lets no sequence of more arguments than libvterm takes by)
    if (params.empty() || m_vtermOnlyPen != 0)
        return false;
    const size_t n = params.size();
    auto byte = [&](size_t k) { return k < n && params[k] >= 0 && params[k] <= 255; };
    // 38 or 48 at k, with ;5;n or ;2;r;g;b; the arguments are taken.
    auto colour = [&](size_t& k, uint32_t& to) {
        if (k + 2 < n && params[k + 1] == 5 && byte(k + 2)) {
            to = kIndexed | uint32_t(params[k + 2]);
            k += 2;
            return true;
        }
        if (k + 4 < n && params[k + 1] == 2 && byte(k + 2) && byte(k + 3) && byte(k + 4)) {
            to = kRgb | (uint32_t(params[k + 2]) << 16) | (uint32_t(params[k + 3]) << 8) | uint32_t(params[k + 4]);
            k += 4;
            return true;
        }
        return false;
    };
    Cell pen = m_pen;
    auto set = [&pen](uint8_t on, uint8_t off) { pen.attrs = uint8_t((pen.attrs & ~off) | on); };
    for (size_t k = 0; k < n; ++k) {
        const int p = std::max(params[k], 0); // left out: 0
        switch (p) {
        case 0:
            set(0, uint8_t(~Faint)); // faint is the watch's
            pen.fg = pen.bg = 0;
            break;
        case 1:
            set(Bold, 0);
            break;
        case 2: // faint: the watch's; libvterm knows none
            break;
        case 3:
            set(Italic, 0);
            break;
        case 4:
            set(Underline, DoubleUnderline);
            break;
        case 5:
            set(Blink, 0);
            break;
        case 7:
            set(Reverse, 0);
            break;
        case 9:
            set(Strike, 0);
            break;
        case 21:
            set(DoubleUnderline, Underline);
            break;
        case 22:
            set(0, Bold);
            break;
        case 23:
            set(0, Italic);
            break;
        case 24:
            set(0, Underline | DoubleUnderline);
            break;
        case 25:
            set(0, Blink);
            break;
        case 27:
            set(0, Reverse);
            break;
        case 29:
            set(0, Strike);
            break;
        case 38:
            if (!colour(k, pen.fg))
                return false;
            break;
        case 39:
            pen.fg = 0;
            break;
        case 48:
            if (!colour(k, pen.bg))
                return false;
            break;
        case 49:
            pen.bg = 0;
            break;
        default:
            if (p >= 30 && p <= 37)
                pen.fg = kIndexed | uint32_t(p - 30);
            else if (p >= 40 && p <= 47)
                pen.bg = kIndexed | uint32_t(p - 40);
            else if (p >= 90 && p <= 97)
                pen.fg = kIndexed | uint32_t(p - 90 + 8);
            else if (p >= 100 && p <= 107)
                pen.bg = kIndexed | uint32_t(p - 100 + 8);
            else
                return false;
            break;
        }
    }
    m_pen = pen;
    m_penStale = true;
    return true;
}

void TerminalScreen::syncPen()
{
    if (!m_penStale)
        return;
    m_penStale = false;
    // From the reset on, what the pen holds; libvterm reports it back
    // attribute by attribute, to the same pen. The colours go apart, as
    // all of it may need more parameters than libvterm takes.
    std::string sgr = "\x1b[0";
    const std::pair<uint8_t, const char*> attrs[] = {
        {Bold, ";1"},  {Italic, ";3"},  {Underline, ";4"}, {DoubleUnderline, ";21"},
        {Blink, ";5"}, {Reverse, ";7"}, {Strike, ";9"}};
    for (const auto& [bit, code] : attrs)
        if (m_pen.attrs & bit)
            sgr += code;
    sgr += 'm';
    std::string colours;
    auto colour = [&colours](const char* code, uint32_t c) {
        if (!colours.empty() && c != 0)
            colours += ';';
        if ((c & kKindMask) == kIndexed)
            colours += std::string(code) + ";5;" + std::to_string(c & 0xFF);
        else if ((c & kKindMask) == kRgb)
            colours += std::string(code) + ";2;" + std::to_string((c >> 16) & 0xFF) + ";"
                       + std::to_string((c >> 8) & 0xFF) + ";" + std::to_string(c & 0xFF);
    };
    colour("38", m_pen.fg);
    colour("48", m_pen.bg);
    if (!colours.empty())
        sgr += "\x1b[" + colours + 'm';
    toVterm(sgr.data(), sgr.size());
}

void TerminalScreen::repeatLastGlyph(int count)
{
    if (m_lastGlyphLength == 0)
        return;
    // More than a screenful shows nothing more.
    count = std::clamp(count, 1, m_rows * m_cols + m_cols);
    const QByteArray glyph = QString::fromUcs4(m_lastGlyph, m_lastGlyphLength).toUtf8();
    QByteArray run;
    run.reserve(glyph.size() * count);
    for (int k = 0; k < count; ++k)
        run += glyph;
    replaceWide(run.data(), size_t(run.size()));
    toVterm(run.constData(), size_t(run.size()));
}

void TerminalScreen::keepCursorInside()
{
    syncCursor();
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.row >= 0 && pos.row < m_rows && pos.col >= 0 && pos.col < m_cols)
        return;
    // In origin mode the row counts from the region's top; libvterm keeps
    // such a move inside the region, which lies inside the screen.
    char move[32];
    const int n = std::snprintf(move, sizeof move, "\x1b[%d;%dH", std::clamp(pos.row, 0, m_rows - 1) + 1,
                                std::clamp(pos.col, 0, m_cols - 1) + 1);
    toVterm(move, size_t(n));
}

void TerminalScreen::resetMargins()
{
    syncCursor();
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    // DECSTBM homes the cursor: it goes back where it was.
    char reset[40];
    const int n = std::snprintf(reset, sizeof reset, "\x1b[r\x1b[%d;%dH", std::clamp(pos.row, 0, m_rows - 1) + 1,
                                std::clamp(pos.col, 0, m_cols - 1) + 1);
    toVterm(reset, size_t(n));
}

TerminalScreen::Cursor TerminalScreen::cursor() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    Cursor cursor = m_cursor;
    cursor.row = pos.row;
    cursor.col = pos.col + m_cursorLag;
    return cursor;
}

QString TerminalScreen::link(uint16_t id) const
{
    if (id == 0 || id > m_links.size())
        return {};
    return m_links[id - 1];
}

bool TerminalScreen::takeChanged()
{
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}

QString TerminalScreen::text(const Line& line, int from, int to)
{
    const int n = int(line.cells.size());
    if (to < 0 || to > n)
        to = n;
    from = std::max(from, 0);
    QString out;
    out.reserve(std::max(to - from, 0));
    int lastNonBlank = 0;
    for (int c = from; c < to; ++c) {
        const Cell& cell = line.cells[c];
        if (cell.width == 0)
            continue;
        if (cell.ch == 0) {
            out.append(QLatin1Char(' '));
            continue;
        }
        appendChar(out, cell.ch);
        if (!line.marks.empty())
            for (const auto& m : line.marks)
                if (m.first == c)
                    out.append(QString::fromUcs4(m.second.data(), qsizetype(m.second.size())));
        lastNonBlank = int(out.size());
    }
    out.truncate(lastNonBlank);
    return out;
}

void TerminalScreen::appendChar(QString& out, char32_t ch)
{
    if (ch < 0xD800 || (ch >= 0xE000 && ch < 0x10000)) {
        out.append(QChar(char16_t(ch)));
    } else if (ch >= 0x10000 && ch <= 0x10FFFF) {
        out.append(QChar(QChar::highSurrogate(ch)));
        out.append(QChar(QChar::lowSurrogate(ch)));
    } else {
        out.append(QChar(QChar::ReplacementCharacter));
    }
}

namespace {

VTermModifier modsOf(int mods)
{
    int m = VTERM_MOD_NONE;
    if (mods & TerminalScreen::kShift)
        m |= VTERM_MOD_SHIFT;
    if (mods & TerminalScreen::kAlt)
        m |= VTERM_MOD_ALT;
    if (mods & TerminalScreen::kCtrl)
        m |= VTERM_MOD_CTRL;
    return VTermModifier(m);
}

} // namespace

void TerminalScreen::sendKey(Key key, int mods)
{
    VTermKey k = VTERM_KEY_NONE;
    switch (key) {
    case Key::Enter:
        k = VTERM_KEY_ENTER;
        break;
    case Key::Tab:
        k = VTERM_KEY_TAB;
        break;
    case Key::Backspace:
        k = VTERM_KEY_BACKSPACE;
        break;
    case Key::Escape:
        k = VTERM_KEY_ESCAPE;
        break;
    case Key::Up:
        k = VTERM_KEY_UP;
        break;
    case Key::Down:
        k = VTERM_KEY_DOWN;
        break;
    case Key::Left:
        k = VTERM_KEY_LEFT;
        break;
    case Key::Right:
        k = VTERM_KEY_RIGHT;
        break;
    case Key::Insert:
        k = VTERM_KEY_INS;
        break;
    case Key::Delete:
        k = VTERM_KEY_DEL;
        break;
    case Key::Home:
        k = VTERM_KEY_HOME;
        break;
    case Key::End:
        k = VTERM_KEY_END;
        break;
    case Key::PageUp:
        k = VTERM_KEY_PAGEUP;
        break;
    case Key::PageDown:
        k = VTERM_KEY_PAGEDOWN;
        break;
    default:
        k = VTermKey(VTERM_KEY_FUNCTION(1 + int(key) - int(Key::F1)));
        break;
    }
    vterm_keyboard_key(m_vt, k, modsOf(mods));
}

void TerminalScreen::sendChar(char32_t ch, int mods)
{
    vterm_keyboard_unichar(m_vt, uint32_t(ch), modsOf(mods));
}

void TerminalScreen::startPaste()
{
    vterm_keyboard_start_paste(m_vt);
}

void TerminalScreen::endPaste()
{
    vterm_keyboard_end_paste(m_vt);
}

void TerminalScreen::mouseMove(int row, int col, int mods)
{
    vterm_mouse_move(m_vt, row, col, modsOf(mods));
}

void TerminalScreen::mouseButton(int button, bool pressed, int mods)
{
    vterm_mouse_button(m_vt, button, pressed, modsOf(mods));
}

void TerminalScreen::focusChanged(bool in)
{
    if (in)
        vterm_state_focus_in(m_state);
    else
        vterm_state_focus_out(m_state);
}
