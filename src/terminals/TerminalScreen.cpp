// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/TerminalScreen.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string_view>

#include <vterm.h>

namespace {

uint32_t colorOf(const VTermColor& c)
{
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c))
        return 0;
    if (VTERM_COLOR_IS_INDEXED(&c))
        return TerminalScreen::kIndexed | c.indexed.idx;
    return TerminalScreen::kRgb | (uint32_t(c.rgb.red) << 16) | (uint32_t(c.rgb.green) << 8) | c.rgb.blue;
}

// Distinct hyperlink targets kept per terminal, their total size, and the
// longest target taken: output may name endless huge ones.
constexpr size_t kMaxLinks = 20000;
constexpr size_t kMaxLinkBytes = 16 * 1024 * 1024;
constexpr size_t kMaxLinkTarget = 8192;
// Longest start of a sequence held for the next read; a string longer than
// this (a clipboard write, an image) is dropped, as it would be refused.
constexpr size_t kMaxHeld = 256 * 1024;

const TerminalScreen::Line& emptyLine()
{
    static const TerminalScreen::Line line;
    return line;
}

// Characters libvterm (0.1.x) counts as one column that Unicode's current
// tables, the AI tools and the C library count as two: emoji and scripts
// added since Unicode 9.
struct Range
{
    char32_t first;
    char32_t last;
};
constexpr Range kWideSinceLibvterm[] = {
    {0x16FE1, 0x16FE3}, {0x16FF0, 0x16FF1}, {0x187ED, 0x187F7}, {0x18AF3, 0x18CD5}, {0x18D00, 0x18D08},
    {0x1AFF0, 0x1AFF3}, {0x1AFF5, 0x1AFFB}, {0x1AFFD, 0x1AFFE}, {0x1B002, 0x1B122}, {0x1B150, 0x1B152},
    {0x1B164, 0x1B167}, {0x1B170, 0x1B2FB}, {0x1F260, 0x1F265}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF},
    {0x1F6F7, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F90F}, {0x1F91F, 0x1F91F},
    {0x1F928, 0x1F92F}, {0x1F931, 0x1F932}, {0x1F93F, 0x1F93F}, {0x1F94C, 0x1F94F}, {0x1F95F, 0x1F97F},
    {0x1F992, 0x1F9BF}, {0x1F9C1, 0x1F9FF}, {0x1FA70, 0x1FA7C}, {0x1FA80, 0x1FA88}, {0x1FA90, 0x1FABD},
    {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAE8}, {0x1FAF0, 0x1FAF8},
};
// What libvterm gets instead: the same character moved up two planes, into
// plane 3, where every code point is wide to it, unassigned and, like the
// character itself, four bytes long in UTF-8.
constexpr char32_t kStandInShift = 0x20000;

bool wideSinceLibvterm(char32_t c)
{
    const auto* it = std::upper_bound(std::begin(kWideSinceLibvterm), std::end(kWideSinceLibvterm), c,
                                      [](char32_t v, const Range& r) { return v < r.first; });
    return it != std::begin(kWideSinceLibvterm) && c <= std::prev(it)->last;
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
    const size_t needs = (lead >= 0xC2 && lead <= 0xDF) ? 1 : (lead >= 0xE0 && lead <= 0xEF) ? 2 : (lead >= 0xF0 && lead <= 0xF4) ? 3 : 0;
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

void eraseMark(TerminalScreen::Line& line, int col)
{
    if (line.marks.empty())
        return;
    std::erase_if(line.marks, [col](const auto& m) { return m.first == col; });
}

} // namespace

struct TerminalScreen::VtermCallbacks
{
    static TerminalScreen* self(void* user) { return static_cast<TerminalScreen*>(user); }

    static int putglyph(VTermGlyphInfo* info, VTermPos pos, void* user)
    {
        TerminalScreen* s = self(user);
        char32_t base = char32_t(info->chars[0]);
        if (base > kStandInShift && wideSinceLibvterm(base - kStandInShift))
            base -= kStandInShift;
        s->m_lastGlyphLength = 0;
        if (info->width > 0) {
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && i < 8 && info->chars[i]; ++i)
                s->m_lastGlyph[s->m_lastGlyphLength++] = i == 0 ? base : char32_t(info->chars[i]);
        }
        if (pos.row < 0 || pos.row >= s->m_rows || pos.col < 0 || pos.col >= s->m_cols)
            return 1;
        Line& line = s->lineAt(pos.row);
        std::vector<Cell>& cells = line.cells;
        // Text that reached the right edge and goes on at the start of the
        // next line without any move in between was wrapped by the terminal.
        const int width = std::clamp(info->width, 1, 2);
        // A wide character that no longer fit beside the last column wraps too.
        if (pos.col == 0 && s->m_edgeRow >= 0 && s->m_edgeRow == pos.row - 1 && (!s->m_edgeShort || width == 2))
            s->lineAt(s->m_edgeRow).wrapped = true;
        s->m_edgeRow = -1;
        // Overwriting half of a wide character blanks its other half.
        if (cells[pos.col].width == 0 && pos.col > 0)
            cells[pos.col - 1] = Cell{0, 0, cells[pos.col - 1].bg, 0, 1, 0};
        // A narrow one over the left half of a wide character blanks its right half.
        if (width == 1 && cells[pos.col].width == 2 && pos.col + 1 < s->m_cols)
            cells[pos.col + 1] = Cell{0, 0, cells[pos.col + 1].bg, 0, 1, 0};
        if (width == 2 && pos.col + 1 < s->m_cols && cells[pos.col + 1].width == 2 && pos.col + 2 < s->m_cols)
            cells[pos.col + 2] = Cell{0, 0, cells[pos.col + 2].bg, 0, 1, 0};
        Cell cell = s->m_pen;
        cell.ch = base;
        cell.width = uint8_t(width);
        cells[pos.col] = cell;
        eraseMark(line, pos.col);
        if (info->chars[0] && info->chars[1]) {
            std::u32string extra;
            for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i]; ++i)
                extra.push_back(char32_t(info->chars[i]));
            line.marks.emplace_back(pos.col, std::move(extra));
        }
        if (width == 2 && pos.col + 1 < s->m_cols) {
            Cell right = s->m_pen;
            right.ch = 0;
            right.width = 0;
            cells[pos.col + 1] = right;
            eraseMark(line, pos.col + 1);
        }
        if (pos.col + width >= s->m_cols - 1) {
            s->m_edgeRow = pos.row;
            s->m_edgeShort = pos.col + width < s->m_cols;
        }
        s->m_changed = true;
        return 1;
    }

    static int movecursor(VTermPos pos, VTermPos, int visible, void* user)
    {
        TerminalScreen* s = self(user);
        // The cursor resting after the edge glyph is no move; any other is.
        if (s->m_edgeRow >= 0 && !(pos.row == s->m_edgeRow && pos.col == s->m_cols - 1))
            s->m_edgeRow = -1;
        s->m_cursorVisible = visible;
        s->m_changed = true;
        return 1;
    }

    static int scrollrect(VTermRect rect, int downward, int rightward, void* user)
    {
        TerminalScreen* s = self(user);
        rect.start_row = std::max(rect.start_row, 0);
        rect.end_row = std::min(rect.end_row, s->m_rows);
        rect.start_col = std::max(rect.start_col, 0);
        rect.end_col = std::min(rect.end_col, s->m_cols);
        const int height = rect.end_row - rect.start_row;
        const int width = rect.end_col - rect.start_col;
        if (height <= 0 || width <= 0)
            return 1;
        s->m_changed = true;
        const uint32_t bg = s->m_pen.bg;
        if (std::abs(downward) >= height || std::abs(rightward) >= width) {
            s->m_edgeRow = -1;
            for (int r = rect.start_row; r < rect.end_row; ++r) {
                if (downward > 0 && rect.start_row == 0 && rect.end_row == s->m_rows && rect.start_col == 0
                    && rect.end_col == s->m_cols && !s->m_alt)
                    s->pushScrollback(s->lineAt(r));
                s->clearLine(s->lineAt(r), rect.start_col, rect.end_col, bg);
            }
            return 1;
        }
        if (rightward == 0 && rect.start_col == 0 && rect.end_col == s->m_cols) {
            const bool whole = rect.start_row == 0 && rect.end_row == s->m_rows;
            if (downward > 0 && whole) {
                // The common case, a full-screen scroll: move the ring's origin.
                int& top = s->m_alt ? s->m_altTop : s->m_mainTop;
                if (s->m_edgeRow >= 0)
                    s->m_edgeRow = s->m_edgeRow - downward >= 0 ? s->m_edgeRow - downward : -1;
                for (int i = 0; i < downward; ++i) {
                    Line& first = s->lineAt(0);
                    if (!s->m_alt)
                        s->pushScrollback(first);
                    s->clearLine(first, 0, s->m_cols, bg);
                    top = (top + 1) % s->m_rows;
                }
                return 1;
            }
            // A scroll region: swap lines within it (pointer moves only).
            if (s->m_edgeRow >= rect.start_row && s->m_edgeRow < rect.end_row) {
                const int moved = s->m_edgeRow - downward;
                s->m_edgeRow = (moved >= rect.start_row && moved < rect.end_row) ? moved : -1;
            }
            if (downward > 0) {
                for (int r = rect.start_row; r + downward < rect.end_row; ++r)
                    std::swap(s->lineAt(r), s->lineAt(r + downward));
                for (int r = rect.end_row - downward; r < rect.end_row; ++r)
                    s->clearLine(s->lineAt(r), 0, s->m_cols, bg);
            } else {
                const int n = -downward;
                for (int r = rect.end_row - 1; r - n >= rect.start_row; --r)
                    std::swap(s->lineAt(r), s->lineAt(r - n));
                for (int r = rect.start_row; r < rect.start_row + n; ++r)
                    s->clearLine(s->lineAt(r), 0, s->m_cols, bg);
            }
            return 1;
        }
        // A rectangle narrower than the screen (insert and delete of
        // characters, or left and right scrolls): copy the cells.
        VTermRect src = rect;
        VTermRect dest = rect;
        if (downward > 0) {
            src.start_row += downward;
            dest.end_row -= downward;
        } else {
            src.end_row += downward;
            dest.start_row -= downward;
        }
        if (rightward > 0) {
            src.start_col += rightward;
            dest.end_col -= rightward;
        } else {
            src.end_col += rightward;
            dest.start_col -= rightward;
        }
        moverect(dest, src, user);
        VTermRect clear = rect;
        if (downward > 0)
            clear.start_row = rect.end_row - downward;
        else if (downward < 0)
            clear.end_row = rect.start_row - downward;
        if (downward != 0)
            erase(clear, 0, user);
        clear = rect;
        if (rightward > 0)
            clear.start_col = rect.end_col - rightward;
        else if (rightward < 0)
            clear.end_col = rect.start_col - rightward;
        if (rightward != 0)
            erase(clear, 0, user);
        // Cells moved across the rectangle's edges may have parted a wide
        // character from its other half: the half left alone is blanked.
        for (int r = rect.start_row; r < rect.end_row; ++r)
            s->mendWide(s->lineAt(r), rect.start_col - 1, rect.end_col + 1);
        return 1;
    }

    static int moverect(VTermRect dest, VTermRect src, void* user)
    {
        TerminalScreen* s = self(user);
        const int height = dest.end_row - dest.start_row;
        const int width = dest.end_col - dest.start_col;
        const bool up = dest.start_row <= src.start_row;
        for (int i = 0; i < height; ++i) {
            const int k = up ? i : height - 1 - i;
            Line& from = s->lineAt(src.start_row + k);
            Line& to = s->lineAt(dest.start_row + k);
            if (&from == &to) {
                std::vector<Cell> tmp(from.cells.begin() + src.start_col, from.cells.begin() + src.start_col + width);
                std::copy(tmp.begin(), tmp.end(), to.cells.begin() + dest.start_col);
            } else {
                std::copy_n(from.cells.begin() + src.start_col, width, to.cells.begin() + dest.start_col);
            }
            if (!from.marks.empty() || !to.marks.empty()) {
                std::vector<std::pair<int, std::u32string>> moved;
                for (const auto& m : from.marks)
                    if (m.first >= src.start_col && m.first < src.end_col)
                        moved.emplace_back(m.first - src.start_col + dest.start_col, m.second);
                std::erase_if(to.marks, [&](const auto& m) { return m.first >= dest.start_col && m.first < dest.end_col; });
                to.marks.insert(to.marks.end(), moved.begin(), moved.end());
            }
        }
        s->m_changed = true;
        return 1;
    }

    static int erase(VTermRect rect, int, void* user)
    {
        TerminalScreen* s = self(user);
        const int r0 = std::max(rect.start_row, 0), r1 = std::min(rect.end_row, s->m_rows);
        const int c0 = std::max(rect.start_col, 0), c1 = std::min(rect.end_col, s->m_cols);
        for (int r = r0; r < r1; ++r)
            s->clearLine(s->lineAt(r), c0, c1, s->m_pen.bg);
        s->m_changed = true;
        return 1;
    }

    static int initpen(void* user)
    {
        self(user)->m_pen = Cell{};
        return 1;
    }

    static int setpenattr(VTermAttr attr, VTermValue* val, void* user)
    {
        Cell& pen = self(user)->m_pen;
        auto flag = [&pen](uint8_t bit, bool on) { pen.attrs = uint8_t(on ? (pen.attrs | bit) : (pen.attrs & ~bit)); };
        switch (attr) {
        case VTERM_ATTR_BOLD: flag(Bold, val->boolean); break;
        case VTERM_ATTR_ITALIC: flag(Italic, val->boolean); break;
        case VTERM_ATTR_UNDERLINE:
            flag(Underline, val->number == 1 || val->number == 3);
            flag(DoubleUnderline, val->number == 2);
            break;
        case VTERM_ATTR_REVERSE: flag(Reverse, val->boolean); break;
        case VTERM_ATTR_STRIKE: flag(Strike, val->boolean); break;
        case VTERM_ATTR_BLINK: flag(Blink, val->boolean); break;
        case VTERM_ATTR_FOREGROUND: pen.fg = colorOf(val->color); break;
        case VTERM_ATTR_BACKGROUND: pen.bg = colorOf(val->color); break;
        default: break;
        }
        return 1;
    }

    static int settermprop(VTermProp prop, VTermValue* val, void* user)
    {
        TerminalScreen* s = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: s->m_cursorVisible = val->boolean; break;
        case VTERM_PROP_CURSORBLINK: s->m_cursorBlink = val->boolean; break;
        case VTERM_PROP_CURSORSHAPE:
            s->m_cursorShape = val->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? CursorShape::Underline
                : val->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT              ? CursorShape::Bar
                                                                              : CursorShape::Block;
            break;
        case VTERM_PROP_ALTSCREEN:
            if (bool(val->boolean) != s->m_alt) {
                s->m_alt = val->boolean;
                s->m_edgeRow = -1;
                if (s->m_alt) {
                    for (Line& line : s->m_altLines)
                        s->clearLine(line, 0, s->m_cols, 0);
                    s->m_altTop = 0;
                }
            }
            break;
        case VTERM_PROP_REVERSE: s->m_reverse = val->boolean; break;
        case VTERM_PROP_MOUSE:
            s->m_mouse = val->number == VTERM_PROP_MOUSE_CLICK ? Mouse::Click
                : val->number == VTERM_PROP_MOUSE_DRAG         ? Mouse::Drag
                : val->number == VTERM_PROP_MOUSE_MOVE         ? Mouse::Move
                                                               : Mouse::None;
            break;
        case VTERM_PROP_TITLE: {
            const QString title = QString::fromUtf8(val->string ? val->string : "");
            if (title != s->m_title) {
                s->m_title = title;
                if (s->m_titleChanged)
                    s->m_titleChanged(title);
            }
            break;
        }
        default: return 0;
        }
        s->m_changed = true;
        return 1;
    }

    static int resize(int rows, int cols, VTermPos* delta, void* user)
    {
        TerminalScreen* s = self(user);
        // Lines that no longer fit above the cursor go to the scroll-back,
        // so the line being typed on stays in view.
        VTermPos cursor;
        vterm_state_get_cursorpos(s->m_state, &cursor);
        int pushed = 0;
        if (!s->m_alt && rows < s->m_rows && cursor.row >= rows) {
            pushed = cursor.row - rows + 1;
            for (int r = 0; r < pushed; ++r)
                s->pushScrollback(s->lineAt(r));
        }
        // Growing with the cursor on the bottom line brings scroll-back
        // lines down into view, so the text stays at the bottom edge.
        int pulled = 0;
        if (!s->m_alt && rows > s->m_rows && cursor.row == s->m_rows - 1)
            pulled = std::min(rows - s->m_rows, s->m_sbCount);
        s->fitBuffers(rows, cols, pulled);
        s->m_edgeRow = -1;
        delta->row += pulled - pushed;
        s->m_changed = true;
        return 1;
    }

    static int osc(const char* command, size_t length, void* user)
    {
        // Hyperlinks (OSC 8 ; params ; target) mark the cells printed until
        // the closing OSC 8 ;; with their target. Every other OSC string,
        // among them clipboard writes and reads (52, and kitty's 5522), is
        // swallowed: a program in the terminal never touches the clipboard.
        // Asked for the default colours (10, 11), as Codex does to choose
        // its theme, the terminal answers with those the view paints: white
        // 0.92 on white 0.1, in sixteen bits per channel.
        const std::string_view text(command, length);
        TerminalScreen* s = self(user);
        if (text == "10;?" || text == "11;?") {
            const std::string answer = text == "10;?" ? "\x1b]10;rgb:eb84/eb84/eb84\x1b\\" : "\x1b]11;rgb:199a/199a/199a\x1b\\";
            if (s->m_output)
                s->m_output(answer.data(), answer.size());
            return 1;
        }
        if (text.size() < 2 || text.substr(0, 2) != "8;")
            return 1;
        const size_t semicolon = text.find(';', 2);
        if (semicolon == std::string_view::npos)
            return 1;
        const std::string_view target = text.substr(semicolon + 1);
        if (target.empty()) {
            s->m_pen.link = 0;
            return 1;
        }
        if (target.size() > kMaxLinkTarget) {
            s->m_pen.link = 0; // no real address is this long
            return 1;
        }
        const QString uri = QString::fromUtf8(target.data(), qsizetype(target.size()));
        if (!s->m_links.empty() && s->m_links.back() == uri) {
            s->m_pen.link = uint16_t(s->m_links.size());
        } else if (s->m_links.size() < kMaxLinks && s->m_linkBytes + target.size() <= kMaxLinkBytes) {
            s->m_links.push_back(uri);
            s->m_linkBytes += target.size();
            s->m_pen.link = uint16_t(s->m_links.size());
        } else {
            s->m_pen.link = 0; // the table is full: plain text from here on
        }
        return 1;
    }

    static int dcs(const char*, size_t, void*) { return 1; }

    static int bell(void* user)
    {
        TerminalScreen* s = self(user);
        if (s->m_bell)
            s->m_bell();
        return 1;
    }

    static void output(const char* s, size_t len, void* user)
    {
        TerminalScreen* t = self(user);
        if (t->m_output)
            t->m_output(s, len);
    }
};

namespace {

const VTermStateCallbacks kStateCallbacks = {
    TerminalScreen::VtermCallbacks::putglyph,
    TerminalScreen::VtermCallbacks::movecursor,
    TerminalScreen::VtermCallbacks::scrollrect,
    TerminalScreen::VtermCallbacks::moverect,
    TerminalScreen::VtermCallbacks::erase,
    TerminalScreen::VtermCallbacks::initpen,
    TerminalScreen::VtermCallbacks::setpenattr,
    TerminalScreen::VtermCallbacks::settermprop,
    TerminalScreen::VtermCallbacks::bell,
    TerminalScreen::VtermCallbacks::resize,
    nullptr, // setlineinfo
};

const VTermParserCallbacks kFallbacks = {
    nullptr, nullptr, nullptr, nullptr, TerminalScreen::VtermCallbacks::osc, TerminalScreen::VtermCallbacks::dcs, nullptr,
};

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
    vterm_output_set_callback(m_vt, VtermCallbacks::output, this);
    m_state = vterm_obtain_state(m_vt);
    vterm_state_set_callbacks(m_state, &kStateCallbacks, this);
    vterm_state_set_unrecognised_fallbacks(m_state, &kFallbacks, this);
    vterm_state_set_bold_highbright(m_state, 0);
    vterm_state_reset(m_state, 1);
}

TerminalScreen::~TerminalScreen()
{
    vterm_free(m_vt);
}

void TerminalScreen::write(const char* bytes, size_t length)
{
    if (m_held.empty()) {
        if (length > 0)
            vterm_input_write(m_vt, bytes, length);
        return;
    }
    m_held.append(bytes, length);
    vterm_input_write(m_vt, m_held.data(), m_held.size());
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
    using State = SgrWatch::State;
    constexpr size_t npos = std::string::npos;
    SgrWatch& w = m_sgr;
    const char* bytes = input;
    size_t start = 0;
    size_t i = 0;
    // A combining mark that begins this read belongs to the character the
    // last one ended with; libvterm loses it when that character stands in
    // the last column, waiting to wrap, so it is put on that cell here.
    while (w.state == State::Idle && m_held.empty() && m_edgeRow >= 0 && !m_edgeShort && start < length) {
        const char32_t mark = leadingCombiningMark(bytes + start, length - start);
        if (!mark)
            break;
        Line& line = lineAt(m_edgeRow);
        const int col = (m_cols >= 2 && line.cells[size_t(m_cols - 1)].width == 0) ? m_cols - 2 : m_cols - 1;
        const auto it = std::find_if(line.marks.begin(), line.marks.end(), [col](const auto& m) { return m.first == col; });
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
    if (w.state == State::Idle && !m_held.empty()) {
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
        w.state = State::Escape;
    };
    // The sequence ended with the byte before i; a dropped one leaves no trace.
    auto dropped = [&] {
        if (!m_dropHeld)
            return false;
        m_dropHeld = false;
        start = i;
        w.state = State::Idle;
        return true;
    };
    while (i < length) {
        if (w.state == State::Idle) {
            const void* esc = std::memchr(bytes + i, 0x1b, length - i);
            const size_t textEnd = esc ? size_t(static_cast<const char*>(esc) - bytes) : length;
            replaceIn(i, textEnd);
            if (!esc) {
                i = length;
                break;
            }
            i = textEnd;
            begin(i);
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(bytes[i++]);
        if (w.state == State::StringEnd) {
            if (c == '\\') { // ST
                if (!dropped())
                    w.state = State::Idle;
                continue;
            }
            // Any other byte: the ESC cut the string short and begins a
            // sequence of its own, as libvterm reads it.
            if (m_dropHeld) {
                m_dropHeld = false;
                if (i >= 2) {
                    start = seq = i - 2;
                } else {
                    m_held.assign(1, '\x1b'); // it ended the previous read
                    start = i - 1;
                    seq = npos;
                }
            }
            w.state = State::Escape;
            --i;
            continue;
        }
        if (c == 0x1b) {
            if (w.state == State::String)
                w.state = State::StringEnd;
            else
                begin(i - 1);
            continue;
        }
        if (w.state == State::String) {
            // OSC, DCS and the like end with BEL or ESC \.
            if (c == 0x07 && !dropped())
                w.state = State::Idle;
            continue;
        }
        if (w.state == State::Escape) {
            if (c == '[') {
                w.state = State::Csi;
                std::fill(std::begin(w.sub), std::end(w.sub), false);
                w.count = 0;
                w.current = -1;
                w.inSub = false;
            } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
                w.state = State::String;
            } else if (c >= 0x20 && c <= 0x2f) {
                // An intermediate (ESC ( B and the like): the final follows.
            } else if (!dropped()) {
                w.state = State::Idle;
                if (c == '8') { // DECRC
                    pass();
                    keepCursorInside();
                }
            }
            continue;
        }
        if (c < 0x20)
            continue; // controls inside a sequence are executed, not part of it
        if (c >= 0x40 && c <= 0x7e) {
            if (dropped())
                continue;
            const bool sgr = w.state == State::Csi && c == 'm';
            const bool ignored = w.state == State::Ignore;
            // ED 3 (what `clear` sends last) erases the scroll-back, which
            // libvterm leaves to the screen it does not run here.
            const bool eraseSaved = w.state == State::Csi && c == 'J' && w.count == 0 && w.current == 3;
            w.state = State::Idle;
            if (eraseSaved) {
                pass();
                m_sbCount = 0;
                m_sbHead = 0;
                m_changed = true;
                continue;
            }
            if (c == 'b') {
                // REP: libvterm sees a final it ignores instead.
                write(bytes + start, i - 1 - start);
                vterm_input_write(m_vt, "}", 1);
                start = i;
                if (!ignored)
                    repeatLastGlyph(w.count > 0 ? w.params[0] : w.current);
                continue;
            }
            if (c == 'l' || c == 'u') {
                // Mode resets (among them leaving the alternate screen,
                // 1048 and 1049) and SCORC may restore a saved cursor.
                pass();
                keepCursorInside();
                continue;
            }
            if (!sgr)
                continue;
            if (w.count < 32)
                w.params[w.count++] = w.current;
            // The pen as libvterm leaves it after the sequence, then faint.
            pass();
            applySgr();
            continue;
        }
        if (w.state != State::Csi)
            continue;
        if (c >= '0' && c <= '9') {
            if (!w.inSub)
                w.current = std::min((w.current < 0 ? 0 : w.current) * 10 + (c - '0'), 100000);
        } else if (c == ';') {
            if (w.count < 32) {
                w.params[w.count] = w.current;
                w.count++;
            }
            w.current = -1;
            w.inSub = false;
            if (w.count < 32)
                w.sub[w.count] = false;
        } else if (c == ':') {
            if (w.count < 32)
                w.sub[w.count] = true;
            w.inSub = true;
        } else {
            w.state = State::Ignore; // private or intermediate: not a plain SGR
        }
    }
    if (w.state == State::Idle) {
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
            vterm_input_write(m_vt, text, n - tail);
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
    vterm_input_write(m_vt, run.constData(), size_t(run.size()));
}

void TerminalScreen::keepCursorInside()
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    if (pos.row >= 0 && pos.row < m_rows && pos.col >= 0 && pos.col < m_cols)
        return;
    // In origin mode the row counts from the region's top; libvterm keeps
    // such a move inside the region, which lies inside the screen.
    char move[32];
    const int n = std::snprintf(move, sizeof move, "\x1b[%d;%dH", std::clamp(pos.row, 0, m_rows - 1) + 1,
                                std::clamp(pos.col, 0, m_cols - 1) + 1);
    vterm_input_write(m_vt, move, size_t(n));
}

void TerminalScreen::resetMargins()
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    // DECSTBM homes the cursor: it goes back where it was.
    char reset[40];
    const int n = std::snprintf(reset, sizeof reset, "\x1b[r\x1b[%d;%dH", std::clamp(pos.row, 0, m_rows - 1) + 1,
                                std::clamp(pos.col, 0, m_cols - 1) + 1);
    vterm_input_write(m_vt, reset, size_t(n));
}

void TerminalScreen::applySgr()
{
    SgrWatch& w = m_sgr;
    auto faint = [this](bool on) { m_pen.attrs = uint8_t(on ? (m_pen.attrs | Faint) : (m_pen.attrs & ~Faint)); };
    for (int k = 0; k < w.count; ++k) {
        const int p = w.params[k] < 0 ? 0 : w.params[k];
        if (p == 0 || p == 22)
            faint(false);
        else if (p == 2)
            faint(true);
        else if ((p == 38 || p == 48 || p == 58) && !w.sub[k] && k + 1 < w.count) {
            // Colour arguments given with semicolons are no attributes.
            const int kind = w.params[k + 1];
            k += kind == 5 ? 2 : kind == 2 ? 4 : 1;
        }
    }
    w.count = 0;
}

void TerminalScreen::resize(int rows, int cols)
{
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    if (rows == m_rows && cols == m_cols)
        return;
    const bool shrinks = rows < m_rows;
    vterm_set_size(m_vt, rows, cols);
    // At once: a sequence of the program that a read cut off is held back
    // (m_held), so these reach libvterm between whole sequences.
    if (shrinks)
        resetMargins();
    keepCursorInside();
}

TerminalScreen::Line& TerminalScreen::lineAt(int row)
{
    if (m_alt)
        return m_altLines[(m_altTop + row) % m_rows];
    return m_main[(m_mainTop + row) % m_rows];
}

const TerminalScreen::Line& TerminalScreen::line(int row) const
{
    if (row < 0 || row >= m_rows)
        return emptyLine();
    return const_cast<TerminalScreen*>(this)->lineAt(row);
}

const TerminalScreen::Line& TerminalScreen::scrollbackLine(int index) const
{
    if (index < 0 || index >= m_sbCount)
        return emptyLine();
    return m_sb[(m_sbHead + index) % m_sbCapacity];
}

void TerminalScreen::clearLine(Line& line, int from, int to, uint32_t bg)
{
    if (int(line.cells.size()) != m_cols)
        line.cells.resize(m_cols);
    from = std::max(from, 0);
    to = std::min(to, m_cols);
    if (from >= to)
        return;
    // A wide character cut in half by the erase loses its other half too.
    if (from > 0 && line.cells[from].width == 0)
        line.cells[from - 1] = Cell{0, 0, line.cells[from - 1].bg, 0, 1, 0};
    if (to < m_cols && line.cells[to].width == 0)
        line.cells[to] = Cell{0, 0, line.cells[to].bg, 0, 1, 0};
    std::fill(line.cells.begin() + from, line.cells.begin() + to, Cell{0, 0, bg, 0, 1, 0});
    if (to == m_cols)
        line.wrapped = false;
    if (!line.marks.empty())
        std::erase_if(line.marks, [from, to](const auto& m) { return m.first >= from && m.first < to; });
}

void TerminalScreen::mendWide(Line& line, int from, int to)
{
    std::vector<Cell>& cells = line.cells;
    from = std::max(from, 0);
    to = std::min(to, int(cells.size()));
    for (int c = from; c < to; ++c) {
        const bool orphanRight = cells[c].width == 0 && (c == 0 || cells[c - 1].width != 2);
        const bool orphanLeft = cells[c].width == 2 && (c + 1 >= int(cells.size()) || cells[c + 1].width != 0);
        if (orphanRight || orphanLeft) {
            cells[c] = Cell{0, 0, cells[c].bg, 0, 1, 0};
            eraseMark(line, c);
        }
    }
}

void TerminalScreen::pushScrollback(const Line& line)
{
    ++m_scrolledOut;
    if (m_sbCapacity == 0)
        return;
    // Trailing blank cells with the default background are not kept.
    int used = int(line.cells.size());
    while (used > 0 && line.cells[used - 1] == Cell{})
        --used;
    Line* slot;
    if (m_sbCount < m_sbCapacity) {
        slot = &m_sb[(m_sbHead + m_sbCount) % m_sbCapacity];
        ++m_sbCount;
    } else {
        slot = &m_sb[m_sbHead];
        m_sbHead = (m_sbHead + 1) % m_sbCapacity;
    }
    slot->cells.assign(line.cells.begin(), line.cells.begin() + used);
    slot->marks = line.marks;
    slot->wrapped = line.wrapped;
}

void TerminalScreen::fitBuffers(int rows, int cols, int pullBack)
{
    auto refit = [&](std::vector<Line>& lines, int& top, int dropTop, int pull) {
        std::vector<Line> out;
        out.reserve(rows);
        for (int i = m_sbCount - pull; i < m_sbCount; ++i)
            out.push_back(m_sb[(m_sbHead + i) % m_sbCapacity]);
        for (int r = dropTop; r < m_rows && int(out.size()) < rows; ++r)
            out.push_back(std::move(lines[(top + r) % m_rows]));
        while (int(out.size()) < rows)
            out.emplace_back();
        for (Line& l : out) {
            if (int(l.cells.size()) > cols) {
                // A wide character cut by the new edge goes.
                if (cols > 0 && l.cells[cols - 1].width == 2)
                    l.cells[cols - 1] = Cell{};
                std::erase_if(l.marks, [cols](const auto& m) { return m.first >= cols; });
            }
            l.cells.resize(cols, Cell{});
        }
        lines = std::move(out);
        top = 0;
    };
    VTermPos cursor;
    vterm_state_get_cursorpos(m_state, &cursor);
    const int drop = (rows < m_rows && cursor.row >= rows) ? cursor.row - rows + 1 : 0;
    refit(m_main, m_mainTop, m_alt ? 0 : drop, pullBack);
    refit(m_altLines, m_altTop, m_alt ? drop : 0, 0);
    m_sbCount -= pullBack;
    m_scrolledOut -= pullBack;
    m_rows = rows;
    m_cols = cols;
}

int TerminalScreen::cursorRow() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    return pos.row;
}

int TerminalScreen::cursorCol() const
{
    VTermPos pos;
    vterm_state_get_cursorpos(m_state, &pos);
    return pos.col;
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
    case Key::Enter: k = VTERM_KEY_ENTER; break;
    case Key::Tab: k = VTERM_KEY_TAB; break;
    case Key::Backspace: k = VTERM_KEY_BACKSPACE; break;
    case Key::Escape: k = VTERM_KEY_ESCAPE; break;
    case Key::Up: k = VTERM_KEY_UP; break;
    case Key::Down: k = VTERM_KEY_DOWN; break;
    case Key::Left: k = VTERM_KEY_LEFT; break;
    case Key::Right: k = VTERM_KEY_RIGHT; break;
    case Key::Insert: k = VTERM_KEY_INS; break;
    case Key::Delete: k = VTERM_KEY_DEL; break;
    case Key::Home: k = VTERM_KEY_HOME; break;
    case Key::End: k = VTERM_KEY_END; break;
    case Key::PageUp: k = VTERM_KEY_PAGEUP; break;
    case Key::PageDown: k = VTERM_KEY_PAGEDOWN; break;
    default: k = VTermKey(VTERM_KEY_FUNCTION(1 + int(key) - int(Key::F1))); break;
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
