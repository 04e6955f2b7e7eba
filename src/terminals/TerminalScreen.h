// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "terminals/SequenceWatch.h"

struct VTerm;
struct VTermState;

// The emulation of one terminal: libvterm's state layer parses the output
// of the program and reports glyphs, cursor moves, scrolls, erases, pen and
// modes; the cells live here. The screen is a ring of lines, so a scroll of
// the whole screen moves no line: the top line is copied into the
// scroll-back ring (trimmed to its used cells) and the ring's origin
// advances. The alternate screen has no scroll-back.
//
// Not thread-safe: feed and read it on one thread.
class TerminalScreen
{
public:
    // Colours: 0 is the default colour; kIndexed | n an entry of the
    // 256-colour palette; kRgb | 0xRRGGBB a true colour.
    static constexpr uint32_t kIndexed = 0x01000000;
    static constexpr uint32_t kRgb = 0x02000000;
    static constexpr uint32_t kKindMask = 0xFF000000;

    enum Attr : uint8_t {
        Bold = 1,
        Italic = 2,
        Underline = 4,
        DoubleUnderline = 8,
        Reverse = 16,
        Strike = 32,
        Blink = 64,
        Faint = 128,
    };

    struct Cell
    {
        char32_t ch = 0; // 0: blank
        uint32_t fg = 0;
        uint32_t bg = 0;
        uint8_t attrs = 0;
        uint8_t width = 1; // 2: left half of a wide character; 0: its right half
        uint16_t link = 0; // hyperlink set by the program (OSC 8): link(n); 0 for none
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    struct Line
    {
        std::vector<Cell> cells;
        // Combining marks that follow the base character of a cell.
        std::vector<std::pair<int, std::u32string>> marks;
        // The text goes on in the next line: the terminal wrapped it there
        // (copied text joins the two without a line break).
        bool wrapped = false;
        // Becomes a copy of `from` up to its cell `used` (all of it: -1),
        // in the buffers it has.
        void copy(const Line& from, int used = -1)
        {
            cells.assign(from.cells.begin(), used < 0 ? from.cells.end() : from.cells.begin() + used);
            marks = from.marks;
            wrapped = from.wrapped;
        }
    };

    enum class CursorShape { Block, Underline, Bar };
    enum class Mouse { None, Click, Drag, Move };

    struct Cursor
    {
        int row = 0;
        int col = 0;
        bool visible = true;
        bool blink = false;
        CursorShape shape = CursorShape::Block;
        friend bool operator==(const Cursor&, const Cursor&) = default;
    };

    // The screen shown (main or alternate) and what goes with its rows:
    // what the screen hands over in frames and its copy keeps.
    struct Shown
    {
        int rows = 0;
        int cols = 0;
        std::vector<Line> lines;
        int64_t scrolledOut = 0; // see scrolledOut()
        Cursor cursor;
        bool alt = false;
        bool reverse = false;
        Mouse mouse = Mouse::None;
        QString title;
    };

    // Keys that are not plain characters. Modifier bits: 1 Shift, 2 Alt, 4 Ctrl.
    enum class Key {
        Enter,
        Tab,
        Backspace,
        Escape,
        Up,
        Down,
        Left,
        Right,
        Insert,
        Delete,
        Home,
        End,
        PageUp,
        PageDown,
        F1,
        F2,
        F3,
        F4,
        F5,
        F6,
        F7,
        F8,
        F9,
        F10,
        F11,
        F12,
    };
    static constexpr int kShift = 1;
    static constexpr int kAlt = 2;
    static constexpr int kCtrl = 4;

    TerminalScreen(int rows, int cols, int scrollbackLines = 10000);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Output of the program.
    void feed(const char* bytes, size_t length);
    void resize(int rows, int cols);

    // Bytes the terminal answers with (keys, replies to queries).
    void setOutput(std::function<void(const char*, size_t)> output) { m_output = std::move(output); }
    void setTitleChanged(std::function<void(const QString&)> handler) { m_titleChanged = std::move(handler); }
    void setBell(std::function<void()> handler) { m_bell = std::move(handler); }

    // Input from the user, encoded the way the program asked for.
    void sendKey(Key key, int mods);
    void sendChar(char32_t ch, int mods);
    void startPaste();
    void endPaste();
    void mouseMove(int row, int col, int mods);
    void mouseButton(int button, bool pressed, int mods);
    void focusChanged(bool in);

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    const Line& line(int row) const; // of the screen shown (main or alternate)
    int scrollbackSize() const { return m_sbCount; }
    const Line& scrollbackLine(int index) const; // 0: the oldest kept
    // Lines that ever left the top of the main screen; with the screen row
    // it gives a line a number that stays put while the screen scrolls.
    int64_t scrolledOut() const { return m_scrolledOut; }

    Cursor cursor() const;
    bool altScreen() const { return m_alt; }
    bool reverseVideo() const { return m_reverse; }
    Mouse mouseMode() const { return m_mouse; }
    QString title() const { return m_title; }
    // The target of hyperlink `id` of a cell, or empty.
    QString link(uint16_t id) const;

    // Set by every change of the cells or the cursor; cleared by the reader.
    bool takeChanged();
    bool changed() const { return m_changed; }

    // What a copy of the screen kept on another thread (TerminalSnapshot)
    // is handed: the rows shown, the scroll-back lines since the last
    // hand-over and the state around them. Its buffers go back and forth,
    // so a hand-over allocates nothing once they have grown.
    struct Frame : Shown
    {
        // The scroll-back since the last hand-over, applied in this order:
        // emptied when `sbReset`; its newest `sbPulledBack` lines dropped
        // (a resize brought them back onto the screen); then the `sbCount`
        // lines of the ring `sbAdded` from `sbHead`, oldest first.
        bool sbReset = false;
        int sbPulledBack = 0;
        std::vector<Line> sbAdded;
        int sbHead = 0;
        int sbCount = 0;
        std::vector<QString> links; // hyperlink targets added since the last hand-over
        bool changed = false;
    };
    // From now on the scroll-back lines are kept for hand-overs too, the
    // newest `capacity` of them (the copy's own scroll-back).
    void keepForHandOver(int capacity);
    // Fills `frame` with the screen as it is and what changed since the
    // last hand-over; clears the changed mark.
    void handOver(Frame& frame);

    // The text of a line (trailing blanks dropped), for copying and tests.
    static QString text(const Line& line, int from = 0, int to = -1);
    // Appends one code point (U+FFFD for one that is not a character); no
    // temporary string, as painting does this for every cell.
    static void appendChar(QString& out, char32_t ch);
    QString rowText(int row) const { return text(line(row)); }

    // libvterm's callbacks.
    struct VtermCallbacks;

    // Whether runs of printable ASCII and plain SGR sequences take effect
    // without libvterm (see writeText and applySgr); on by default, off to
    // compare the two in tests.
    void setDirectText(bool on) { m_directText = on; }

private:
    // The escape sequences of the output, watched on the way in across
    // reads (SequenceWatch): faint, ED 3 and REP are done here, the cursor
    // is checked right after the sequences that restore it (see
    // keepCursorInside), and libvterm only ever gets whole sequences (see
    // m_held).
    // Bytes for libvterm, after the held start of a sequence when there is one.
    void write(const char* bytes, size_t length);
    // Every byte libvterm gets goes through here: its cursor is brought up
    // to date first (syncCursor), but for a carriage return.
    void toVterm(const char* bytes, size_t length);
    // libvterm's width table is older than many emoji the AI tools print
    // (Unicode 10 and later: 🟢, 🧠, 🥳): it gives them one column where
    // the tools, and current terminals, give two, and the rest of the line
    // would shift. Each such character of `text` is replaced, in place, by
    // a stand-in libvterm counts as wide; putglyph turns it back.
    static void replaceWide(char* text, size_t length);
    // libvterm clamps neither a saved cursor nor the scroll region to a
    // screen that shrank, and then writes outside its own line buffers: a
    // restored cursor is put back inside, and after a shrink the region is
    // the whole screen again, as in xterm (the program sets its own again
    // when it redraws for the new size).
    void keepCursorInside();
    // Text without sequences, for libvterm: most of the output of programs
    // is runs of printable ASCII, Latin letters and frame drawing, which
    // libvterm would decode, measure and report one character at a time.
    // Where the text prints plainly (SequenceWatch::plainText), such a run
    // of one-cell characters (plainChar) is put in the cells here and the
    // cursor moved past it in the screen's own account (m_cursorLag);
    // anything reaching the last two columns still goes through libvterm,
    // which so keeps its own account of wrapping.
    void writeText(const char* text, size_t length);
    // The first characters of a run of `count` one-cell characters at the
    // cursor; how many bytes.
    size_t putPlain(const char* text, size_t length, int count);
    // After runs put directly libvterm's cursor stands m_cursorLag columns
    // behind the screen's, on its line. It is brought up to date before
    // libvterm gets anything else, which may read or save it (the text it
    // prints starts from it, and the sequences that read it are many), and
    // before a resize; between runs and plain SGR sequences it never moves.
    // libvterm prints the last character of the runs itself, so it knows
    // the last glyph (a combining mark that follows joins it).
    void syncCursor();
    // Most SGR sequences only set the pen, which libvterm would parse and
    // then report attribute by attribute. Those made of the plain forms
    // (attributes libvterm knows, the 16 colours, 38 and 48 with ;5; or
    // ;2;) are applied to the pen here;
    // false leaves the sequence to libvterm. libvterm's own pen then lags
    // behind (m_penStale) until a sequence that may read or save it comes
    // (SequenceWatch::penFree): syncPen gives libvterm the pen first, so
    // saving and restoring the cursor, a soft reset and the SGR report see
    // what they would have seen.
    bool applySgr(std::span<const int> params);
    void syncPen();
    // REP (CSI n b) is done here: libvterm loops for ever on a repeat of a
    // lone combining mark. The last glyph printed is repeated n times.
    void repeatLastGlyph(int count);
    void resetMargins();

    Line& lineAt(int row);
    void clearLine(Line& line, int from, int to, uint32_t bg);
    // Blanks halves of wide characters in [from, to) that lost their other half.
    void mendWide(Line& line, int from, int to);
    // Returns the cells of the line in use: past them all are blank, on
    // the default background.
    int pushScrollback(const Line& line);
    void fitBuffers(int rows, int cols, int pullBack = 0);
    // Hands libvterm the callbacks (TerminalVtermCallbacks.cpp).
    void installCallbacks();

    VTerm* m_vt = nullptr;
    VTermState* m_state = nullptr;
    int m_rows;
    int m_cols;
    std::vector<Line> m_main;
    std::vector<Line> m_altLines;
    int m_mainTop = 0;
    int m_altTop = 0;
    bool m_alt = false;

    std::vector<Line> m_sb;
    int m_sbCapacity;
    int m_sbHead = 0; // index of the oldest
    int m_sbCount = 0;
    int64_t m_scrolledOut = 0;

    Cell m_pen;
    bool m_penStale = false; // m_pen holds SGRs libvterm has not seen
    int m_cursorLag = 0;     // columns the cursor stands past libvterm's (see syncCursor)
    Cell m_lagGlyphPen;      // the last character put directly, on its pen
    // libvterm's pen holds what m_pen does not say (a font, a curly
    // underline): SGR goes to libvterm until that is over.
    enum : uint8_t { VtermFont = 1, VtermCurly = 2 };
    uint8_t m_vtermOnlyPen = 0;
    Cursor m_cursor; // how it is shown; where it stands is libvterm's (see cursor())
    bool m_reverse = false;
    Mouse m_mouse = Mouse::None;
    QString m_title;
    bool m_changed = false;
    // Where the last glyph ended at the right edge, for telling a wrap from
    // an explicit move to the next line.
    int m_edgeRow = -1;
    bool m_edgeShort = false; // it ended one column before the edge
    SequenceWatch m_watch;
    bool m_directText = true;
    // The start of a sequence, or of a UTF-8 character, that a read of the
    // terminal cut off, held until it is complete: libvterm (0.1.x) loses a
    // string (title, hyperlink, query) and garbles a character that reach
    // it in two writes, and a resize's own sequences must not land inside
    // the program's. A sequence that grows past a bound is dropped whole
    // (m_dropHeld) up to its end.
    std::string m_held;
    bool m_dropHeld = false;
    std::string m_copy;           // a read whose text had wide characters replaced (replaceWide)
    char32_t m_lastGlyph[8] = {}; // the last glyph printed, with its marks
    int m_lastGlyphLength = 0;    // 0: none, or one that takes no cell
    std::vector<QString> m_links; // hyperlink id - 1 -> target
    size_t m_linkBytes = 0;

    // The scroll-back kept for the next hand-over (see Frame).
    std::vector<Line> m_log;
    int m_logCapacity = 0;
    int m_logHead = 0;
    int m_logCount = 0;
    bool m_logReset = false;
    int m_logPulledBack = 0;
    size_t m_linksHanded = 0;
    void logScrolled(const Line& line, int used);
    void logCleared();
    void logPulledBack(int lines);

    std::function<void(const char*, size_t)> m_output;
    std::function<void(const QString&)> m_titleChanged;
    std::function<void()> m_bell;
};
