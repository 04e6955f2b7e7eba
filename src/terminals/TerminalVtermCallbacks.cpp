// SPDX-License-Identifier: GPL-3.0-or-later
// libvterm's state callbacks: glyphs, cursor moves, scrolls, erases, pen,
// modes and the strings it does not know itself land in the screen's cells.
#include "terminals/TerminalScreen.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <vterm.h>

#include "terminals/TerminalScreenParts.h"

namespace {

using namespace TerminalScreenParts;

// Turns libvterm's state callbacks into edits of the screen's cells, pen, cursor, modes and
// scroll-back. Pen changes are kept and copied into the glyphs printed after them, and the pen's
// background also fills most of what is erased or scrolled blank. putglyph remembers a row filled
// up to its edge, and a glyph at the start of the next row marks it as wrapped; cursor moves,
// scrolls and resizes in between shift or drop that memory. Upward scrolls of the whole main
// screen feed the scroll-back, and resize trades lines with it. installCallbacks connects all
// this, with the screen as the user pointer.
uint32_t colorOf(const VTermColor& c)
{
    // Tested first because libvterm marks a default colour with an extra flag on top of its
    // indexed or RGB type; the later tests alone would take it for an ordinary colour.
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c))
        return 0;
    if (VTERM_COLOR_IS_INDEXED(&c))
        return TerminalScreen::kIndexed | c.indexed.idx;
    // Red 0x12, green 0x34 and blue 0x56 become 0x123456 beneath the kRgb mark.
    return TerminalScreen::kRgb | (uint32_t(c.rgb.red) << 16) | (uint32_t(c.rgb.green) << 8) | c.rgb.blue;
}

// Distinct hyperlink targets kept per terminal, their total size, and the
// longest target taken: output may name endless huge ones.
constexpr size_t kMaxLinks = 20000;
// Counted in the UTF-8 bytes received, not in the memory the QStrings take.
constexpr size_t kMaxLinkBytes = 16 * 1024 * 1024;
constexpr size_t kMaxLinkTarget = 8192;
} // namespace

// In these callbacks a return of 1 tells libvterm that the event was dealt with. For scrollrect
// that matters: after a 0, libvterm would carry the scroll out again through moverect and erase.
struct TerminalScreen::VtermCallbacks
{
    static TerminalScreen* self(void* user) { return static_cast<TerminalScreen*>(user); }

    static int putglyph(VTermGlyphInfo* info, VTermPos pos, void* user)
    {
        TerminalScreen* s = self(user);
        char32_t base = char32_t(info->chars[0]);
        // Characters that wideSinceLibvterm knows arrive moved up by kStandInShift; the shift is
        // taken off here so that the cell holds the character itself.
        if (base > kStandInShift && wideSinceLibvterm(base - kStandInShift))
            base -= kStandInShift;
        // At most 8 characters of the glyph are remembered, and a glyph without width leaves none.
        // This happens before the position is checked, so a glyph that is not drawn is remembered
        // too.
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
        // Used up by this glyph, whether it wrapped or not; the end of this function sets it again
        // if the glyph itself reaches the edge.
        s->m_edgeRow = -1;
        // Overwriting half of a wide character blanks its other half.
        if (cells[pos.col].width == 0 && pos.col > 0)
            cells[pos.col - 1] = Cell{0, 0, cells[pos.col - 1].bg, 0, 1, 0};
        // A narrow one over the left half of a wide character blanks its right half.
        if (width == 1 && cells[pos.col].width == 2 && pos.col + 1 < s->m_cols)
            cells[pos.col + 1] = Cell{0, 0, cells[pos.col + 1].bg, 0, 1, 0};
        // The right half of the new character covers the left half of the next one: a wide glyph
        // at column 4 over one at columns 5 and 6 leaves column 6 to be blanked.
        if (width == 2 && pos.col + 1 < s->m_cols && cells[pos.col + 1].width == 2 && pos.col + 2 < s->m_cols)
            cells[pos.col + 2] = Cell{0, 0, cells[pos.col + 2].bg, 0, 1, 0};
        Cell cell = s->m_pen;
        cell.ch = base;
        cell.width = uint8_t(width);
        cells[pos.col] = cell;
        eraseMark(line, pos.col);
        // A cell has room for one character, so the combining ones are kept in the line's marks
        // under their column. The old marks of that column were removed just above, or they would
        // stay on the new glyph.
        if (info->chars[0] && info->chars[1]) {
            std::u32string extra;
            for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && info->chars[i]; ++i)
                extra.push_back(char32_t(info->chars[i]));
            line.marks.emplace_back(pos.col, std::move(extra));
        }
        // The right half is a cell of width 0 without a character. It takes the pen's colours and
        // link, so both halves look and act alike.
        if (width == 2 && pos.col + 1 < s->m_cols) {
            Cell right = s->m_pen;
            right.ch = 0;
            right.width = 0;
            cells[pos.col + 1] = right;
            eraseMark(line, pos.col + 1);
        }
        // On 80 columns, a narrow glyph at column 79 fills the row (79 + 1 = 80). One at column 78
        // ends at 79 and leaves one column free, so the edge is short: only a wide glyph on the
        // next row then counts as wrapped, since a narrow one would have fitted.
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
        // The position serves only the edge test above; m_cursor takes no row or column from it
        // here.
        s->m_cursor.visible = visible;
        s->m_changed = true;
        return 1;
    }

    // A positive downward moves the content up, and a positive rightward moves it left: the
    // numbers say how far the source lies below and to the right of its destination.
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
        // Moved by its whole height or width, nothing in the rectangle survives, so it is only
        // cleared. Lines are saved first if the whole main screen scrolls up; a scroll by more
        // than the height still saves just the lines that exist.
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
                // The remembered row moves with its text. When output wraps at the bottom of 24
                // rows, row 23 scrolls to 22, and the next glyph at row 23, column 0 still finds
                // it directly above.
                if (s->m_edgeRow >= 0)
                    s->m_edgeRow = s->m_edgeRow - downward >= 0 ? s->m_edgeRow - downward : -1;
                for (int i = 0; i < downward; ++i) {
                    Line& first = s->lineAt(0);
                    // pushScrollback returns how many cells the line had in use, and only those
                    // need blanking. The alternate screen saves nothing, so there the full width
                    // is blanked.
                    const int used = s->m_alt ? s->m_cols : s->pushScrollback(first);
                    // The quick way needs the default background and a buffer still as wide as the
                    // screen; otherwise clearLine does the work.
                    if (bg == 0 && int(first.cells.size()) == s->m_cols) {
                        // Past the cells in use the line is blank already.
                        fillCells(first.cells.data(), size_t(used), Cell{});
                        first.marks.clear();
                        first.wrapped = false;
                    } else {
                        s->clearLine(first, 0, s->m_cols, bg);
                    }
                    top = (top + 1) % s->m_rows;
                }
                return 1;
            }
            // A scroll region: swap lines within it (pointer moves only).
            if (s->m_edgeRow >= rect.start_row && s->m_edgeRow < rect.end_row) {
                const int moved = s->m_edgeRow - downward;
                s->m_edgeRow = (moved >= rect.start_row && moved < rect.end_row) ? moved : -1;
            }
            // Lines leaving a region are not saved. For rows 2 to 5 and a scroll of 1, the swaps
            // 2-3, 3-4 and 4-5 carry the old row 2 down to row 5, where it is cleared for reuse.
            if (downward > 0) {
                for (int r = rect.start_row; r + downward < rect.end_row; ++r)
                    std::swap(s->lineAt(r), s->lineAt(r + downward));
                for (int r = rect.end_row - downward; r < rect.end_row; ++r)
                    s->clearLine(s->lineAt(r), 0, s->m_cols, bg);
            } else {
                const int n = -downward;
                // Runs from the bottom up, so that each swap brings down a line not yet moved. For
                // rows 2 to 5 and a scroll of -1, the swaps are 5-4, 4-3 and 3-2, and row 2 ends
                // up with the old bottom line, to be cleared.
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
        // Deleting one character at column 10 of 80 gives rightward 1: columns 11 to 79 are copied
        // to 10 to 78, and column 79 is erased below. Inserting one gives -1: columns 10 to 78 go
        // to 11 to 79, and column 10 is erased.
        if (rightward > 0) {
            src.start_col += rightward;
            dest.end_col -= rightward;
        } else {
            src.end_col += rightward;
            dest.start_col -= rightward;
        }
        moverect(dest, src, user);
        // The strips left free are erased only after the move, because they still held source
        // cells until then.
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

    // Both rectangles must have the same size and lie within the screen: unlike erase, this does
    // not clamp them. scrollrect clamps its rectangle before deriving the two.
    static int moverect(VTermRect dest, VTermRect src, void* user)
    {
        TerminalScreen* s = self(user);
        const int height = dest.end_row - dest.start_row;
        const int width = dest.end_col - dest.start_col;
        // Rows are copied starting from the side the content moves towards, so that none is
        // overwritten before it is read. For rows 3 to 5 moving to 4 to 6, row 5 goes first.
        const bool up = dest.start_row <= src.start_row;
        for (int i = 0; i < height; ++i) {
            const int k = up ? i : height - 1 - i;
            Line& from = s->lineAt(src.start_row + k);
            Line& to = s->lineAt(dest.start_row + k);
            // Within one line the source and destination columns may overlap, so the cells go
            // through a temporary copy.
            if (&from == &to) {
                std::vector<Cell> tmp(from.cells.begin() + src.start_col, from.cells.begin() + src.start_col + width);
                std::copy(tmp.begin(), tmp.end(), to.cells.begin() + dest.start_col);
            } else {
                std::copy_n(from.cells.begin() + src.start_col, width, to.cells.begin() + dest.start_col);
            }
            // Marks follow their cells, with columns shifted by the same distance. They are
            // gathered before the destination's old ones are removed, since both may be the same
            // list and the removal could take marks still to be moved.
            if (!from.marks.empty() || !to.marks.empty()) {
                std::vector<std::pair<int, std::u32string>> moved;
                for (const auto& m : from.marks)
                    if (m.first >= src.start_col && m.first < src.end_col)
                        moved.emplace_back(m.first - src.start_col + dest.start_col, m.second);
                std::erase_if(to.marks,
                              [&](const auto& m) { return m.first >= dest.start_col && m.first < dest.end_col; });
                to.marks.insert(to.marks.end(), moved.begin(), moved.end());
            }
        }
        s->m_changed = true;
        return 1;
    }

    // The unnamed argument is libvterm's flag for a selective erase. It is ignored, so protected
    // cells are cleared like the others.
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
        self(user)->m_vtermOnlyPen = 0;
        return 1;
    }

    static int setpenattr(VTermAttr attr, VTermValue* val, void* user)
    {
        TerminalScreen* s = self(user);
        Cell& pen = s->m_pen;
        auto flag = [&pen](uint8_t bit, bool on) { pen.attrs = uint8_t(on ? (pen.attrs | bit) : (pen.attrs & ~bit)); };
        // Curly underline and font choice have no bit of their own in a cell, so they are tracked
        // beside the pen.
        auto only = [s](uint8_t bit, bool on) {
            s->m_vtermOnlyPen = uint8_t(on ? (s->m_vtermOnlyPen | bit) : (s->m_vtermOnlyPen & ~bit));
        };
        switch (attr) {
        case VTERM_ATTR_BOLD:
            flag(Bold, val->boolean);
            break;
        case VTERM_ATTR_ITALIC:
            flag(Italic, val->boolean);
            break;
        case VTERM_ATTR_UNDERLINE:
            // Style 3 (curly) is stored as a plain underline with VtermCurly noted, 2 sets only
            // the double one, and 0 clears all three bits.
            flag(Underline, val->number == 1 || val->number == 3);
            flag(DoubleUnderline, val->number == 2);
            only(VtermCurly, val->number == 3);
            break;
        case VTERM_ATTR_REVERSE:
            flag(Reverse, val->boolean);
            break;
        case VTERM_ATTR_STRIKE:
            flag(Strike, val->boolean);
            break;
        case VTERM_ATTR_BLINK:
            flag(Blink, val->boolean);
            break;
        case VTERM_ATTR_FOREGROUND:
            pen.fg = colorOf(val->color);
            break;
        case VTERM_ATTR_BACKGROUND:
            pen.bg = colorOf(val->color);
            break;
        case VTERM_ATTR_FONT:
            only(VtermFont, val->number != 0);
            break;
        default:
            break;
        }
        return 1;
    }

    static int settermprop(VTermProp prop, VTermValue* val, void* user)
    {
        TerminalScreen* s = self(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE:
            s->m_cursor.visible = val->boolean;
            break;
        case VTERM_PROP_CURSORBLINK:
            s->m_cursor.blink = val->boolean;
            break;
        case VTERM_PROP_CURSORSHAPE:
            s->m_cursor.shape = val->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::Underline
                                : val->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::Bar
                                                                                 : CursorShape::Block;
            break;
        case VTERM_PROP_ALTSCREEN:
            // Only a real change counts: a program that asks for the alternate screen twice does
            // not lose what it has drawn there. The alternate lines are cleared on entry; the main
            // lines are left alone and show again on return.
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
        case VTERM_PROP_REVERSE:
            s->m_reverse = val->boolean;
            break;
        case VTERM_PROP_MOUSE:
            s->m_mouse = val->number == VTERM_PROP_MOUSE_CLICK  ? Mouse::Click
                         : val->number == VTERM_PROP_MOUSE_DRAG ? Mouse::Drag
                         : val->number == VTERM_PROP_MOUSE_MOVE ? Mouse::Move
                                                                : Mouse::None;
            break;
        case VTERM_PROP_TITLE: {
            const QString title = QString::fromUtf8(val->string ? val->string : "");
            // The callback runs only for a title that differs, so a program repeating its title on
            // every prompt causes no further calls.
            if (title != s->m_title) {
                s->m_title = title;
                if (s->m_titleChanged)
                    s->m_titleChanged(title);
            }
            break;
        }
        default:
            // A 0 keeps libvterm from storing a property that the screen did not take.
            return 0;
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
            // From 24 to 10 rows with the cursor on row 20, 20 - 10 + 1 = 11 lines are saved, and
            // the cursor ends on row 9, the new last one.
            pushed = cursor.row - rows + 1;
            for (int r = 0; r < pushed; ++r)
                s->pushScrollback(s->lineAt(r));
        }
        // Growing with the cursor on the bottom line brings scroll-back
        // lines down into view, so the text stays at the bottom edge.
        int pulled = 0;
        // Limited by what the scroll-back holds: growing from 24 to 30 rows with 4 saved lines
        // pulls 4, not 6. The alternate screen has no part in either exchange.
        if (!s->m_alt && rows > s->m_rows && cursor.row == s->m_rows - 1)
            pulled = std::min(rows - s->m_rows, s->m_sbCount);
        s->fitBuffers(rows, cols, pulled);
        s->m_edgeRow = -1;
        // Tells libvterm how far the text moved, so that its own cursor stays on the same line of
        // text.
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
            const std::string answer =
                text == "10;?" ? "\x1b]10;rgb:eb84/eb84/eb84\x1b\\" : "\x1b]11;rgb:199a/199a/199a\x1b\\";
            // The answer takes the path of typed input: the program reads it from its terminal.
            if (s->m_output)
                s->m_output(answer.data(), answer.size());
            return 1;
        }
        if (text.size() < 2 || text.substr(0, 2) != "8;")
            return 1;
        // The search starts after "8;", so in "8;id=a;target" it finds the semicolon at index 6.
        // Further semicolons belong to the target.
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
        // Programs often open the same link again for each line, which costs no new entry. Only
        // the latest target is compared, so A, B, A takes three.
        if (!s->m_links.empty() && s->m_links.back() == uri) {
            s->m_pen.link = uint16_t(s->m_links.size());
        } else if (s->m_links.size() < kMaxLinks && s->m_linkBytes + target.size() <= kMaxLinkBytes) {
            s->m_links.push_back(uri);
            s->m_linkBytes += target.size();
            // Ids are positions counted from 1, leaving 0 for no link, and kMaxLinks keeps them
            // within sixteen bits.
            s->m_pen.link = uint16_t(s->m_links.size());
        } else {
            s->m_pen.link = 0; // the table is full: plain text from here on
        }
        return 1;
    }

    // Device control strings that libvterm does not know are swallowed whole.
    static int dcs(const char*, size_t, void*) { return 1; }

    static int bell(void* user)
    {
        TerminalScreen* s = self(user);
        if (s->m_bell)
            s->m_bell();
        return 1;
    }

    // Carries the bytes libvterm itself produces for the program, such as replies to queries and
    // encoded keys.
    static void output(const char* s, size_t len, void* user)
    {
        TerminalScreen* t = self(user);
        if (t->m_output)
            t->m_output(s, len);
    }
};

namespace {

// Filled by position, so the order must follow libvterm's struct. Like the table below, it must
// outlive the terminal, because libvterm keeps the pointer and not a copy.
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
    nullptr, nullptr, nullptr, nullptr, TerminalScreen::VtermCallbacks::osc, TerminalScreen::VtermCallbacks::dcs,
    nullptr,
};

} // namespace

void TerminalScreen::installCallbacks()
{
    // libvterm holds on to this pointer and hands it to every callback, so the screen must stay at
    // its address for as long as m_vt is used.
    vterm_output_set_callback(m_vt, VtermCallbacks::output, this);
    vterm_state_set_callbacks(m_state, &kStateCallbacks, this);
    vterm_state_set_unrecognised_fallbacks(m_state, &kFallbacks, this);
}
