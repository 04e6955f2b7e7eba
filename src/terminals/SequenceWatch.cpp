// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/SequenceWatch.h"

#include <algorithm>
#include <cstring>
#include <iterator>

SequenceWatch::Event SequenceWatch::next(unsigned char c)
{
    if (m_state == State::Idle) {
        if (c != 0x1b)
            return {};
        beginEscape();
        return {Kind::Began};
    }
    if (m_state == State::StringEnd) {
        if (c == '\\') { // ST
            m_state = State::Idle;
            m_penFree = m_osc;
            return {Kind::Ended};
        }
        // Any other byte: the ESC cut the string short and begins a
        // sequence of its own, as libvterm reads it.
        beginEscape();
        Event e = inSequence(c);
        e.stringCut = true;
        return e;
    }
    return inSequence(c);
}

size_t SequenceWatch::plainCsi(const unsigned char* bytes, size_t length, Event& e)
{
    if (m_state != State::Escape || length < 2 || bytes[0] != '[')
        return 0;
    int count = 0;
    int current = -1;
    int args = 1;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = bytes[k];
        if (c >= '0' && c <= '9') {
            current = std::min((current < 0 ? 0 : current) * 10 + (c - '0'), 100000);
        } else if (c == ';') {
            if (count < kMaxParams)
                m_params[count++] = current;
            current = -1;
            ++args;
        } else if (c >= 0x40 && c <= 0x7e) {
            // As if every byte before the final had come through next().
            m_state = State::Csi;
            std::fill(std::begin(m_sub), std::end(m_sub), false);
            m_count = count;
            m_current = current;
            m_inSub = false;
            m_args = args;
            m_sgrCount = 0;
            e = inSequence(c);
            return k + 1;
        } else {
            return 0;
        }
    }
    return 0;
}

SequenceWatch::Event SequenceWatch::inSequence(unsigned char c)
{
    if (c == 0x1b) {
        if (m_state == State::String) {
            m_state = State::StringEnd;
            return {};
        }
        beginEscape();
        return {Kind::Began};
    }
    if (m_state == State::String) {
        // OSC, DCS and the like end with BEL or ESC \.
        if (c == 0x07) {
            m_state = State::Idle;
            m_penFree = m_osc;
            return {Kind::Ended};
        }
        // Whether a shift inside a string counts is not certain: only
        // the one that leaves plain text is taken.
        if (c == 0x0e)
            m_shift = 1;
        return {};
    }
    if (m_state == State::Escape) {
        if (c == '[') {
            m_state = State::Csi;
            std::fill(std::begin(m_sub), std::end(m_sub), false);
            m_count = 0;
            m_args = 1;
            m_sgrCount = 0;
            m_current = -1;
            m_inSub = false;
        } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
            m_state = State::String;
            m_osc = c == ']';
        } else if (c >= 0x20 && c <= 0x2f) {
            // An intermediate (ESC ( B and the like): the final follows.
            if (m_intermediate == 0)
                m_intermediate = c;
            else
                m_moreIntermediates = true;
        } else {
            m_state = State::Idle;
            // A character set designated (ESC ( B and the like).
            m_penFree = c >= 0x30 && m_intermediate >= '(' && m_intermediate <= '+' && !m_moreIntermediates;
            if (c >= 0x30)
                escapeEnded(c);
            else if (c == 0x0e)
                m_shift = 1;                                       // (only the uncertain shift that leaves plain text)
            return {c == '8' ? Kind::CursorMayMove : Kind::Ended}; // DECRC
        }
        return {};
    }
    if (c < 0x20) {
        control(c); // controls inside a sequence are executed, not part of it
        return {};
    }
    if (c >= 0x40 && c <= 0x7e) {
        const bool plain = m_state == State::Csi;
        if (m_args > kMaxArgs) {
            m_state = State::Idle;
            m_penFree = false;
            Event e{Kind::Ended};
            e.overlong = true;
            return e;
        }
        if (plain || m_state == State::PrivateCsi)
            csiEnded(!plain, c);
        m_state = State::Idle;
        m_penFree = plain && std::strchr("@ABCDEFGHJKLMPSTXZ`abdefr", c) != nullptr;
        // What `clear` sends last.
        if (plain && c == 'J' && m_count == 0 && m_current == 3)
            return {Kind::EraseScrollback};
        if (c == 'b') {
            Event e{Kind::Repeat};
            e.ignored = !plain;
            e.count = m_count > 0 ? m_params[0] : m_current;
            return e;
        }
        if (c == 'l' || c == 'u') {
            Event e{Kind::CursorMayMove};
            e.ignored = !plain;
            return e;
        }
        if (!plain || c != 'm')
            return {Kind::Ended};
        if (m_count < kMaxParams)
            m_params[m_count++] = m_current;
        Event e{Kind::Sgr};
        e.faint = faintOfSgr();
        const bool lost = m_count == kMaxParams;
        m_sgrCount = lost || std::any_of(m_sub, m_sub + m_count, [](bool b) { return b; }) ? 0 : m_count;
        m_count = 0;
        return e;
    }
    if (m_state == State::Csi && c == '?' && m_count == 0 && m_current < 0) {
        m_state = State::PrivateCsi;
        return {};
    }
    if (c == ';' || c == ':')
        ++m_args; // (also after a leader or intermediate, on the safe side)
    if (m_state != State::Csi && m_state != State::PrivateCsi)
        return {};
    if (c >= '0' && c <= '9') {
        if (!m_inSub)
            m_current = std::min((m_current < 0 ? 0 : m_current) * 10 + (c - '0'), 100000);
    } else if (c == ';') {
        if (m_count < kMaxParams) {
            m_params[m_count] = m_current;
            m_count++;
        }
        m_current = -1;
        m_inSub = false;
        if (m_count < kMaxParams)
            m_sub[m_count] = false;
    } else if (c == ':') {
        if (m_count < kMaxParams)
            m_sub[m_count] = true;
        m_inSub = true;
    } else {
        m_state = State::Ignore; // private or intermediate: not a plain SGR
    }
    return {};
}

std::optional<bool> SequenceWatch::faintOfSgr() const
{
    std::optional<bool> faint;
    for (int k = 0; k < m_count; ++k) {
        const int p = m_params[k] < 0 ? 0 : m_params[k];
        if (p == 0 || p == 22)
            faint = false;
        else if (p == 2)
            faint = true;
        else if ((p == 38 || p == 48 || p == 58) && !m_sub[k] && k + 1 < m_count) {
            // Colour arguments given with semicolons are no attributes.
            const int kind = m_params[k + 1];
            k += kind == 5 ? 2 : kind == 2 ? 4 : 1;
        }
    }
    return faint;
}

void SequenceWatch::beginEscape()
{
    m_state = State::Escape;
    m_intermediate = 0;
    m_moreIntermediates = false;
}

void SequenceWatch::control(unsigned char c)
{
    if (c == 0x0e) // SO: G1
        m_shift = 1;
    else if (c == 0x0f) // SI: G0
        m_shift = 0;
}

void SequenceWatch::escapeEnded(unsigned char final)
{
    if (m_intermediate == 0) {
        switch (final) {
        case 'c': // a full reset
            m_g0Ascii = true;
            m_shift = 0;
            m_singleShift = false;
            m_insert = false;
            break;
        case 'n': // G2 shown
            m_shift = 2;
            break;
        case 'o': // G3 shown
            m_shift = 3;
            break;
        case 'N': // the next character from G2 or G3
        case 'O':
            m_singleShift = true;
            break;
        default:
            break;
        }
        return;
    }
    // G0 designated: only ESC ( B is certain to be ASCII.
    if (m_intermediate == '(')
        m_g0Ascii = final == 'B' && !m_moreIntermediates;
}

void SequenceWatch::csiEnded(bool isPrivate, unsigned char final)
{
    if (final != 'h' && final != 'l')
        return;
    // libvterm takes the first mode of a set or reset; a mode named later
    // counts only where that is the safe side.
    const int first = m_count > 0 ? m_params[0] : m_current;
    const int mode = isPrivate ? 69 : 4; // left/right margins, insert
    bool named = first == mode || m_current == mode;
    for (int k = 0; k < m_count && k < kMaxParams; ++k)
        named = named || m_params[k] == mode;
    bool& on = isPrivate ? m_sideMargins : m_insert;
    if (final == 'h' && named)
        on = true;
    else if (final == 'l' && first == mode)
        on = false;
}
