// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Scanner.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "catalogue/JsonLine.h"
#include "catalogue/MappedRead.h"
#include "catalogue/ScannerSteps.h"

namespace {

int digits(std::string_view s, size_t at, size_t n)
{
    if (at + n > s.size())
        return -1;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

namespace {

// The lines of the file from `from` on, through a read-only mapping: a
// line of hundreds of MB is never copied whole. A file cut short meanwhile
// reads as zeros past its new end, which every reader takes for broken data.
void mappedLines(int fd, size_t size, size_t from, const std::function<void(const char* data, size_t size)>& body)
{
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED)
        return;
    ::madvise(p, size, MADV_SEQUENTIAL);
    const char* const begin = static_cast<const char*>(p);
    static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    {
        const MappedReadGuard guard(begin, (size + page - 1) / page * page);
        size_t off = from;
        while (off < size) {
            const void* nl = std::memchr(begin + off, '\n', size - off);
            const size_t end = nl ? size_t(static_cast<const char*>(nl) - begin) : size;
            if (end > off)
                body(begin + off, end - off);
            off = end + 1;
        }
    }
    ::munmap(p, size);
}

// The least of a line's start that a caller is asked about.
constexpr size_t kHeadBytes = 4096;

// A reading thread's buffer: it starts at `kChunk` (a size that stays in
// the core's cache between the kernel's copy and the search for line
// ends), doubles for a longer line and keeps up to `kKept` from file to
// file. Growing copies only the bytes in use; nothing is zero-filled.
class ReadBuffer
{
public:
    static constexpr size_t kChunk = size_t(256) << 10;
    static constexpr size_t kKept = size_t(1) << 20;

    char* data() { return m_data.get(); }
    size_t size() const { return m_size; }

    void reserve(size_t size)
    {
        if (m_size < size) {
            m_data = std::make_unique_for_overwrite<char[]>(size);
            m_size = size;
        }
    }

    // Twice the size, the first `used` bytes kept.
    void grow(size_t used)
    {
        auto bigger = std::make_unique_for_overwrite<char[]>(m_size * 2);
        std::memcpy(bigger.get(), m_data.get(), used);
        m_data = std::move(bigger);
        m_size *= 2;
    }

    // After a file: what an exceptional line made it grow to is given back.
    void release()
    {
        if (m_size > kKept) {
            m_data.reset();
            m_size = 0;
        }
    }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
};

} // namespace

void forEachFileLine(const QString& path, const std::function<void(const char* data, size_t size)>& body)
{
    forEachFileLine(path, body, {});
}

void forEachFileLine(const QString& path, const std::function<void(const char* data, size_t size)>& body,
                     const std::function<bool(const char* data, size_t size)>& passOver)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that a FIFO named like a log cannot hang the reader
    // in open(); only regular files are read.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Each thread reads into its own buffer, kept from file to file: no
    // mapping set up and torn down per file. A line longer than the buffer
    // can grow to is read through a mapping instead.
    constexpr size_t kLongest = size_t(8) << 20;
    thread_local ReadBuffer buffer;
    buffer.reserve(ReadBuffer::kChunk);
    size_t have = 0;
    size_t base = 0;      // the file offset of buffer[0]
    size_t seen = 0;      // bytes from buffer[0] known to hold no line feed
    bool passing = false; // inside a line passed over: its bytes are dropped up to its end
    bool asked = false;   // passOver was asked about the line at buffer[0]
    for (;;) {
        if (have == buffer.size()) {
            if (buffer.size() >= kLongest) {
                mappedLines(fd, size_t(st.st_size), base, body);
                break;
            }
            buffer.grow(have);
        }
        const ssize_t n = ::read(fd, buffer.data() + have, buffer.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        const bool end = n <= 0;
        if (!end)
            have += size_t(n);
        const char* const data = buffer.data();
        size_t off = 0;
        size_t from = seen;
        if (passing) {
            const void* nl = std::memchr(data, '\n', have);
            if (!nl) {
                base += have;
                have = 0;
                if (end)
                    break;
                continue;
            }
            off = size_t(static_cast<const char*>(nl) - data) + 1;
            from = off;
            passing = false;
            asked = false;
        }
        while (from < have) {
            const void* nl = std::memchr(data + from, '\n', have - from);
            if (!nl)
                break;
            const size_t stop = size_t(static_cast<const char*>(nl) - data);
            if (stop > off)
                body(data + off, stop - off);
            off = stop + 1;
            from = off;
            asked = false;
        }
        if (end) {
            if (off < have)
                body(data + off, have - off);
            break;
        }
        // A line that does not end in the buffer: passed over from its
        // start when the caller can tell, else gathered whole.
        if (passOver && !asked && have - off >= kHeadBytes) {
            asked = true;
            if (passOver(data + off, have - off)) {
                passing = true;
                base += have;
                have = 0;
                seen = 0;
                continue;
            }
        }
        seen = have - off;
        if (off > 0) {
            std::memmove(buffer.data(), data + off, have - off);
            have -= off;
            base += off;
        }
    }
    ::close(fd);
    buffer.release();
}

void forEachLine(const QString& path, const std::function<void(QByteArrayView line)>& body)
{
    forEachFileLine(path, [&](const char* data, size_t size) { body(QByteArrayView(data, qsizetype(size))); });
}

// YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM). Fractions beyond
// milliseconds are cut, which is all a date here keeps.
std::optional<QDateTime> parseDateBytes(std::string_view s)
{
    const int year = digits(s, 0, 4);
    const int month = digits(s, 5, 2);
    const int day = digits(s, 8, 2);
    const int hour = digits(s, 11, 2);
    const int minute = digits(s, 14, 2);
    const int second = digits(s, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || s[4] != '-' || s[7] != '-'
        || s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    size_t i = 19;
    int ms = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        const size_t first = i;
        int scale = 100;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ms += (s[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == first)
            return std::nullopt;
    }
    if (i >= s.size())
        return std::nullopt;
    int offsetSeconds = 0;
    if (s[i] == 'Z') {
        ++i;
    } else if (s[i] == '+' || s[i] == '-') {
        const int sign = s[i] == '-' ? -1 : 1;
        const int oh = digits(s, i + 1, 2);
        const int om = digits(s, i + 4, 2);
        if (oh < 0 || om < 0 || s[i + 3] != ':' || oh > 23 || om > 59)
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
        i += 6;
    } else {
        return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const qint64 secs = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return QDateTime::fromMSecsSinceEpoch(secs * 1000 + ms, Qt::UTC);
}

std::optional<QDateTime> parseDate(QStringView text)
{
    if (text.size() > 64)
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    return parseDateBytes(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::optional<QDateTime> parseDate(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return parseDate(QStringView(value.toString()));
}

namespace {

bool isNumberByte(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool isHighSurrogateEscape(const char* p, const char* end)
{
    // "\uD800" to "\uDBFF"
    return end - p >= 6 && p[0] == '\\' && p[1] == 'u' && (p[2] == 'd' || p[2] == 'D')
           && ((p[3] >= '8' && p[3] <= '9') || (p[3] >= 'a' && p[3] <= 'b') || (p[3] >= 'A' && p[3] <= 'B'));
}

// The bytes of the character that starts at `p` inside a JSON string: one
// UTF-8 sequence, or one escape (a high surrogate with the low one after
// it), so that a string cut after it stays valid.
size_t characterLength(const char* p, const char* end)
{
    const auto c = static_cast<unsigned char>(*p);
    size_t n = 1;
    if (c == '\\') {
        n = end - p >= 2 && p[1] == 'u' ? 6 : 2;
        if (n == 6 && isHighSurrogateEscape(p, end) && end - p >= 12 && p[6] == '\\' && p[7] == 'u')
            n = 12;
    } else if (c >= 0xF0) {
        n = 4;
    } else if (c >= 0xE0) {
        n = 3;
    } else if (c >= 0xC0) {
        n = 2;
    }
    return std::min(n, size_t(end - p));
}

locale_t cLocale()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

// A number token as JSON text simdjson reads: as it stands when a double
// (or a 64-bit integer) holds it, else the nearest double.
void appendNumber(const char* begin, const char* end, std::string& out)
{
    const std::string token(begin, end);
    char* stop = nullptr;
    const double d = ::strtod_l(token.c_str(), &stop, cLocale());
    if (stop != token.c_str() + token.size()) {
        out += token; // not a number; the parse says so
        return;
    }
    if (std::isinf(d)) {
        out += d < 0 ? "-1.7976931348623157e308" : "1.7976931348623157e308";
        return;
    }
    if (token.find_first_of(".eE") == std::string::npos) {
        bool fits = false;
        if (token[0] == '-') {
            int64_t i = 0;
            fits = std::from_chars(token.data(), token.data() + token.size(), i).ec == std::errc();
        } else {
            uint64_t u = 0;
            fits = std::from_chars(token.data(), token.data() + token.size(), u).ec == std::errc();
        }
        if (!fits) {
            char buffer[32];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
            out.append(buffer, r.ptr);
            return;
        }
    }
    out += token;
}

// Appends the JSON text [p, p + n) to `out`, each string cut to its first
// `keep` bytes; with `fixNumbers`, each number no double holds written as
// the nearest one. One pass that reads every byte once, so a text that
// changes meanwhile still gives one consistent copy.
void rewrite(const char* p, size_t n, size_t keep, bool fixNumbers, std::string& out)
{
    const char* const end = p + n;
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            out += '"';
            ++p;
            size_t kept = 0;
            while (p < end && *p != '"') {
                const size_t len = characterLength(p, end);
                if (kept + len > keep)
                    break;
                out.append(p, len);
                kept += len;
                p += len;
            }
            // The rest of a string that was cut: only its end is looked for.
            while (p < end && *p != '"')
                p += *p == '\\' ? std::min<size_t>(2, size_t(end - p)) : 1;
            if (p < end) {
                out += '"';
                ++p;
            }
        } else if (fixNumbers && (c == '-' || (c >= '0' && c <= '9'))) {
            const char* const first = p;
            while (p < end && isNumberByte(*p))
                ++p;
            appendNumber(first, p, out);
        } else {
            out += c;
            ++p;
        }
    }
}

bool isNumberError(simdjson::error_code e)
{
    return e == simdjson::NUMBER_ERROR;
}

} // namespace

void JsonLine::Parser::releaseAfterLarge(size_t nextSize)
{
    // A parser keeps the buffers of the largest text it has parsed. After
    // one exceptional line, give them back before going on with ordinary
    // ones, so a long-lived thread does not hold them for good.
    constexpr size_t kKeep = size_t(8) << 20;
    if (nextSize >= kKeep)
        return;
    if (m_parser.capacity() > kKeep)
        m_parser = simdjson::dom::parser();
    if (m_copy.capacity() > kKeep)
        std::string().swap(m_copy);
}

std::optional<JsonLine::element> JsonLine::Parser::parseCopy(size_t size)
{
    m_copy.resize(size + simdjson::SIMDJSON_PADDING);
    element e;
    if (m_parser.parse(m_copy.data(), size, false).get(e))
        return std::nullopt;
    return e;
}

std::optional<JsonLine::element> JsonLine::Parser::parse(QByteArrayView text)
{
    const size_t size = size_t(text.size());
    releaseAfterLarge(size);
    element e;
    // Copied into the parser's padded buffer, never read in place.
    const auto error = m_parser.parse(text.data(), size, true).get(e);
    if (!error)
        return e;
    if (!isNumberError(error))
        return std::nullopt;
    m_copy.clear();
    rewrite(text.data(), size, size_t(-1), true, m_copy);
    return parseCopy(m_copy.size());
}

std::optional<JsonLine::element> JsonLine::Parser::parseLine(const char* data, size_t size)
{
    if (size <= kLongLine)
        return parse(QByteArrayView(data, qsizetype(size)));
    releaseAfterLarge(size);
    m_copy.clear();
    rewrite(data, size, kKeptString, false, m_copy);
    m_copy.resize(m_copy.size() + simdjson::SIMDJSON_PADDING);
    element e;
    const auto error = m_parser.parse(m_copy.data(), m_copy.size() - simdjson::SIMDJSON_PADDING, false).get(e);
    if (!error)
        return e;
    if (!isNumberError(error))
        return std::nullopt;
    m_copy.clear();
    rewrite(data, size, kKeptString, true, m_copy);
    return parseCopy(m_copy.size());
}

JsonLine::Parser& JsonLine::threadParser()
{
    thread_local Parser parser;
    return parser;
}

std::optional<JsonLine::object> JsonLine::parseRecord(const char* data, size_t size)
{
    const auto root = threadParser().parseLine(data, size);
    return root ? asObject(*root) : std::nullopt;
}
