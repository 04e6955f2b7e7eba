// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal to the catalogue: the first members of a JSON object, read from
// the start of its text without looking at what follows them. The tools
// write a record's "type" among its first members, so a log reader tells
// most of the records it has no use for (tool outputs of hundreds of KB,
// reasoning, attachments) from a few hundred bytes and leaves them
// unparsed.
//
// For valid JSON the reading is exact: a member found is the object's
// first member of that key, the one a parse gives for it. A text that is
// not valid JSON gives no record when parsed, so a reader that skips it on
// what its head seems to say loses nothing. What cannot be told cheaply (a
// key with an escape in it, which may spell any key once decoded; a value
// to be read that holds an escape) is reported as unknown, and the caller
// parses the record. Nothing is concluded from where the text ends (the
// reader reports unknown there), so the start of a line gives the answer
// the whole line gives, or unknown.

#include <cstddef>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace JsonHead {

class Reader
{
public:
    // A reader before the first member of the object `data` starts with
    // (after blanks); a text that does not start with one reads as unknown.
    Reader(const char* data, size_t size) : m_p(data), m_end(data + size)
    {
        blanks();
        m_ok = m_p < m_end && *m_p == '{';
        if (m_ok)
            ++m_p;
    }

    enum class Step { member, end, unknown };

    // The next member's key, the reader then at its value; `end` after the
    // last member.
    Step next(std::string_view& key)
    {
        if (!m_ok)
            return Step::unknown;
        blanks();
        if (m_p < m_end && *m_p == '}') {
            m_ok = false;
            return Step::end;
        }
        if (!m_first) {
            if (m_p >= m_end || *m_p != ',')
                return fail();
            ++m_p;
            blanks();
        }
        m_first = false;
        if (!plainString(key))
            return fail();
        blanks();
        if (m_p >= m_end || *m_p != ':')
            return fail();
        ++m_p;
        blanks();
        return m_p < m_end ? Step::member : fail();
    }

    enum class Kind { string, object, other };

    // What the value at the reader is.
    Kind kind() const
    {
        if (m_p >= m_end)
            return Kind::other;
        switch (*m_p) {
        case '"':
            return Kind::string;
        case '{':
            return Kind::object;
        default:
            return Kind::other;
        }
    }

    // Reads a string value that holds no escape; false (and the reader
    // unusable) for any other value.
    bool string(std::string_view& text)
    {
        if (m_ok && plainString(text))
            return true;
        m_ok = false;
        return false;
    }

    // Steps over the value at the reader; false (and the reader unusable)
    // when it does not end within the text.
    bool skip()
    {
        if (!m_ok || m_p >= m_end)
            return refuse();
        const char* p = m_p;
        if (*p == '"') {
            p = endOfString(p + 1, m_end);
        } else if (*p == '{' || *p == '[') {
            p = endOfNested(p, m_end);
        } else {
            while (p < m_end && *p != ',' && *p != '}' && *p != ']' && !isBlank(*p))
                ++p;
            if (p == m_p)
                p = nullptr;
        }
        if (!p)
            return refuse();
        m_p = p;
        return true;
    }

    // Goes into the object value at the reader: next() then reads its
    // members (those after it in the outer object are out of reach).
    bool enter()
    {
        if (!m_ok || kind() != Kind::object)
            return refuse();
        ++m_p;
        m_first = true;
        return true;
    }

    // Goes into the first element of the list at the reader when that
    // element is an object: next() then reads its members.
    bool enterFirstObject()
    {
        if (!m_ok || m_p >= m_end || *m_p != '[')
            return refuse();
        ++m_p;
        blanks();
        if (m_p >= m_end || *m_p != '{')
            return refuse();
        ++m_p;
        m_first = true;
        return true;
    }

private:
    // The first quote or backslash in [p, end), or `end`: sixteen bytes at a
    // time.
    static const char* quoteOrEscape(const char* p, const char* end)
    {
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i escape = _mm_set1_epi8('\\');
        for (; end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned hits =
                unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, escape))));
            if (hits)
                return p + __builtin_ctz(hits);
        }
#endif
        while (p < end && *p != '"' && *p != '\\')
            ++p;
        return p;
    }

    // The first quote or bracket in [p, end), or `end`. '[' and ']' are
    // '{' and '}' with bit 5 clear.
    static const char* quoteOrBracket(const char* p, const char* end)
    {
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i open = _mm_set1_epi8('{');
        const __m128i close = _mm_set1_epi8('}');
        const __m128i bit5 = _mm_set1_epi8(0x20);
        for (; end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i folded = _mm_or_si128(bytes, bit5);
            const __m128i any = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote),
                                             _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
            if (const unsigned hits = unsigned(_mm_movemask_epi8(any)))
                return p + __builtin_ctz(hits);
        }
#endif
        while (p < end && *p != '"' && (*p | 0x20) != '{' && (*p | 0x20) != '}')
            ++p;
        return p;
    }

    // Just after the string whose opening quote is before `p`, or nullptr
    // when it does not end within the text.
    static const char* endOfString(const char* p, const char* end)
    {
        for (;;) {
            p = quoteOrEscape(p, end);
            if (p >= end)
                return nullptr;
            if (*p == '"')
                return p + 1;
            p += 2; // the escape and the character it escapes
        }
    }

    // Just after the object or list that starts at `p`, its brackets
    // counted outside strings (in valid JSON they pair up), or nullptr.
    static const char* endOfNested(const char* p, const char* end)
    {
        size_t depth = 0;
        while (p < end) {
            p = quoteOrBracket(p, end);
            if (p >= end)
                return nullptr;
            const char c = *p++;
            if (c == '"') {
                p = endOfString(p, end);
                if (!p)
                    return nullptr;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (--depth == 0) {
                return p;
            }
        }
        return nullptr;
    }

    static bool isBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    void blanks()
    {
        while (m_p < m_end && isBlank(*m_p))
            ++m_p;
    }

    Step fail()
    {
        m_ok = false;
        return Step::unknown;
    }

    bool refuse()
    {
        m_ok = false;
        return false;
    }

    // A string at the reader without any escape, the reader then after it.
    bool plainString(std::string_view& text)
    {
        if (m_p >= m_end || *m_p != '"')
            return false;
        const char* const from = m_p + 1;
        const char* const to = quoteOrEscape(from, m_end);
        if (to >= m_end || *to != '"')
            return false;
        text = std::string_view(from, size_t(to - from));
        m_p = to + 1;
        return true;
    }

    const char* m_p;
    const char* m_end;
    bool m_ok = false;
    bool m_first = true;
};

// What a record's head tells a reader: `skip` when the record can give
// the reader nothing whatever follows, `read` when it is one the reader
// parses, `unknown` when only a parse can tell.
enum class Verdict { skip, read, unknown };

// The first member named `key` of the object the reader is in, the reader
// then at its value: `member` when found, `end` when the object has none,
// `unknown` when a member before it does not end within the text or when
// a member named `guard` comes first: one the caller wants next, whose
// first occurrence must not be stepped over, or one it rather parses than
// steps over (a message of many KB).
inline Reader::Step find(Reader& reader, std::string_view key, std::string_view guard = {})
{
    std::string_view k;
    for (;;) {
        const Reader::Step step = reader.next(k);
        if (step != Reader::Step::member)
            return step;
        if (k == key)
            return Reader::Step::member;
        if ((!guard.empty() && k == guard) || !reader.skip())
            return Reader::Step::unknown;
    }
}

} // namespace JsonHead
