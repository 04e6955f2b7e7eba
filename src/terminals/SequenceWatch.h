// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>

// Watches the escape sequences in a terminal's output, byte by byte, across
// reads, for what libvterm's state layer does not do itself: it knows no
// faint (dim) attribute, which the AI tools use for hints and placeholders,
// leaves erasing the scroll-back (ED 3) to its screen layer, loops on a
// repeat (REP) of a lone combining mark, and does not keep a restored cursor
// inside a screen that shrank, and writes past its table of arguments for
// a CSI with more than 16 of them. The watch also says where each sequence
// begins and ends, so the screen hands libvterm only whole sequences.
//
// Knows nothing of libvterm or the screen: the text between sequences is
// the caller's (it skips it with a search for ESC and tells the watch of the
// ESC alone).
class SequenceWatch
{
public:
    enum class Kind {
        None,            // inside a sequence, or plain text
        Began,           // this ESC begins a sequence
        Ended,           // a sequence ended that needs nothing more
        CursorMayMove,   // DECRC, a mode reset (among them leaving the alternate screen) or SCORC
        Sgr,             // SGR ended; `faint` is what it did to the faint attribute
        EraseScrollback, // ED 3
        Repeat,          // REP ended: the last glyph `count` times (-1: none given)
    };

    struct Event
    {
        Kind kind = Kind::None;
        // An ESC that was ending a string (OSC, DCS ...) was followed by
        // something other than "\": it cut the string short and began a
        // sequence of its own two bytes back, which this byte continues.
        bool stringCut = false;
        // A private or intermediate form (CSI ? ... l, say), not the plain one.
        bool ignored = false;
        // A CSI with more arguments (parameters and sub-parameters) than
        // kMaxArgs: it must not reach libvterm.
        bool overlong = false;
        int count = -1;
        std::optional<bool> faint; // unset: left as it was
        friend bool operator==(const Event&, const Event&) = default;
    };

    // The next byte of the output.
    Event next(unsigned char c);
    // Right after the ESC of a sequence: a CSI of only digits and ';' up to
    // its final, whole in `bytes` (from the '['), is read at once; its
    // length, and `e` what next() of its last byte would say. 0 (nothing
    // read) for any other sequence.
    size_t plainCsi(const unsigned char* bytes, size_t length, Event& e);

    // Outside any sequence: what follows is text up to the next ESC.
    bool idle() const { return m_state == State::Idle; }

    // A control character of the text between sequences (SO and SI shift
    // the character set printed).
    void control(unsigned char c);
    // Printable ASCII prints as itself, one cell each, overwriting: the G0
    // set is ASCII and shown, no single shift waits, insert mode and
    // left/right margins are off. Kept on the safe side: a sequence whose
    // effect is not certain counts as leaving this state.
    bool plainText() const { return m_g0Ascii && m_shift == 0 && !m_singleShift && !m_insert && !m_sideMargins; }
    // Printable text reached the terminal: a single shift is used up.
    void printed() { m_singleShift = false; }

    // The parameters of the SGR that just ended (-1: left out), when it had
    // no colon sub-parameters and none was lost to the bound; else none.
    std::span<const int> sgrParams() const { return {m_params, size_t(m_sgrCount)}; }
    // The sequence that just ended leaves libvterm's pen alone: it neither
    // reads nor saves it (cursor moves, erases, scrolls, character sets,
    // OSC strings). Kept on the safe side: anything else counts as using it.
    bool penFree() const { return m_penFree; }

private:
    // StringEnd: an ESC inside a string; PrivateCsi: CSI ? ...
    enum class State { Idle, Escape, Csi, PrivateCsi, Ignore, String, StringEnd };
    static constexpr int kMaxParams = 32;
    static constexpr int kMaxArgs = 16;

    Event inSequence(unsigned char c);
    void beginEscape();
    std::optional<bool> faintOfSgr() const;
    // The effect of a finished ESC <intermediate> <final> or CSI on plainText().
    void escapeEnded(unsigned char final);
    void csiEnded(bool isPrivate, unsigned char final);

    State m_state = State::Idle;
    int m_params[kMaxParams] = {};
    bool m_sub[kMaxParams] = {}; // the parameter came with colon sub-parameters
    int m_count = 0;
    int m_args = 1;     // of the CSI being read
    int m_current = -1; // -1: no digit yet
    bool m_inSub = false;
    unsigned char m_intermediate = 0; // the first intermediate of an ESC sequence (0: none)
    bool m_moreIntermediates = false;
    bool m_osc = false; // the string being read is an OSC
    int m_sgrCount = 0;
    bool m_penFree = false;

    // What printable ASCII does (see plainText).
    bool m_g0Ascii = true;
    int m_shift = 0; // the set shown: G0, or G1 (SO) to G3
    bool m_singleShift = false;
    bool m_insert = false;
    bool m_sideMargins = false;
};
