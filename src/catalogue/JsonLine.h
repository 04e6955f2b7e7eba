// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal to the catalogue: the JSON reading shared by the log readers.
// simdjson stays private to this library, so only .cpp files include this.

#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include <QByteArrayView>
#include <QString>

namespace JsonLine {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// A parser of one JSON text at a time. The element a parse returns stays
// valid until the next parse on the same parser.
//
// The text is always parsed from a copy of the parser's own: a log is read
// through a mapping that another program may cut short or rewrite while it
// is read, and simdjson's two stages must see the same bytes. A number
// outside double range (1e999, an integer of 30 digits) does not cost the
// whole text: it reads as the nearest double (±1.7976931348623157e308).
class Parser
{
public:
    std::optional<element> parse(QByteArrayView text);

    // One line of a log. A line longer than `kLongLine` is copied with each
    // of its strings cut to its first `kKeptString` bytes (at a character
    // boundary): the readers keep a few hundred characters of a message
    // (the transcript 20,000), so a message of hundreds of MB costs no more
    // memory than what is kept of it.
    std::optional<element> parseLine(const char* data, size_t size);

    static constexpr size_t kLongLine = size_t(1) << 20;
    static constexpr size_t kKeptString = size_t(256) << 10;

private:
    std::optional<element> parseCopy(size_t size);
    void releaseAfterLarge(size_t nextSize);

    simdjson::dom::parser m_parser;
    std::string m_copy; // the padded copy parsed by parseLine() and the number fallback
};

// The parser of the calling thread for top-level records. A reader that
// parses a nested JSON text while it still holds an element of a record
// uses a second parser of its own.
Parser& threadParser();

// One line of a log parsed with the calling thread's parser (see
// Parser::parseLine()): the record when the line is a JSON object, else
// nothing. Valid until the thread's next parse.
std::optional<simdjson::dom::object> parseRecord(const char* data, size_t size);

inline std::optional<object> asObject(element e)
{
    object o;
    if (e.get_object().get(o))
        return std::nullopt;
    return o;
}

inline std::optional<element> field(object o, std::string_view key)
{
    element e;
    if (o.at_key(key).get(e))
        return std::nullopt;
    return e;
}

inline std::optional<std::string_view> text(element e)
{
    std::string_view s;
    if (e.get_string().get(s))
        return std::nullopt;
    return s;
}

inline std::optional<std::string_view> text(object o, std::string_view key)
{
    const auto e = field(o, key);
    return e ? text(*e) : std::nullopt;
}

inline std::optional<object> objectField(object o, std::string_view key)
{
    const auto e = field(o, key);
    return e ? asObject(*e) : std::nullopt;
}

inline std::optional<array> arrayField(object o, std::string_view key)
{
    const auto e = field(o, key);
    array a;
    if (!e || e->get_array().get(a))
        return std::nullopt;
    return a;
}

// True only for a present Boolean true.
inline bool isTrue(object o, std::string_view key)
{
    const auto e = field(o, key);
    bool b = false;
    return e && !e->get_bool().get(b) && b;
}

inline std::optional<double> number(object o, std::string_view key)
{
    const auto e = field(o, key);
    if (!e || !e->is_number())
        return std::nullopt;
    double d = 0;
    if (e->get_double().get(d))
        return std::nullopt;
    return d;
}

// True when every item of the list is an object (an empty list too).
inline bool allObjects(array a)
{
    for (element item : a)
        if (!item.is_object())
            return false;
    return true;
}

inline QString toQString(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace JsonLine
