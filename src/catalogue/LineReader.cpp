// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/Scanner.h"

#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "catalogue/JsonLine.h"
#include "catalogue/MappedRead.h"
#include "catalogue/ScannerSteps.h"

namespace {

// A read-only private mapping of a whole file; empty when the file cannot
// be opened or is empty.
class Mapping
{
public:
    explicit Mapping(const QString& path)
    {
        const QByteArray native = QFile::encodeName(path);
        // Non-blocking, so that a FIFO named like a log cannot hang the
        // reader in open(); only regular files are mapped.
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                m_data = static_cast<const char*>(p);
                m_size = size_t(st.st_size);
                ::madvise(p, m_size, MADV_SEQUENTIAL);
            }
        }
        ::close(fd);
    }
    ~Mapping()
    {
        if (m_data)
            ::munmap(const_cast<char*>(m_data), m_size);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    // Bytes that may be read from the start: the file rounded up to whole
    // pages (the tail of the last page reads as zeros).
    size_t readable() const
    {
        static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        return (m_size + page - 1) / page * page;
    }

private:
    const char* m_data = nullptr;
    size_t m_size = 0;
};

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

void forEachMappedLine(const QString& path,
                       const std::function<void(const char* data, size_t size, size_t readableAfter)>& body)
{
    const Mapping map(path);
    const char* const begin = map.data();
    if (!begin)
        return;
    const size_t size = map.size();
    const size_t readable = map.readable();
    const MappedReadGuard guard(begin, readable);
    size_t off = 0;
    while (off < size) {
        const void* nl = std::memchr(begin + off, '\n', size - off);
        const size_t end = nl ? size_t(static_cast<const char*>(nl) - begin) : size;
        if (end > off)
            body(begin + off, end - off, readable - end);
        off = end + 1;
    }
}

void forEachLine(const QString& path, const std::function<void(QByteArrayView line)>& body)
{
    forEachMappedLine(path, [&](const char* data, size_t size, size_t) { body(QByteArrayView(data, qsizetype(size))); });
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

std::optional<JsonLine::element> JsonLine::Parser::parse(QByteArrayView text, size_t readableAfter)
{
    // A parser keeps the buffers of the largest text it has parsed. After
    // one exceptional line, give them back before going on with ordinary
    // ones, so a long-lived thread does not hold them for good.
    constexpr size_t kKeep = size_t(8) << 20;
    if (m_parser.capacity() > kKeep && size_t(text.size()) < kKeep)
        m_parser = simdjson::dom::parser();
    element e;
    const bool inPlace = readableAfter >= simdjson::SIMDJSON_PADDING;
    if (m_parser.parse(text.data(), size_t(text.size()), !inPlace).get(e))
        return std::nullopt;
    return e;
}

JsonLine::Parser& JsonLine::threadParser()
{
    thread_local Parser parser;
    return parser;
}

std::optional<JsonLine::object> JsonLine::parseRecord(const char* data, size_t size, size_t readableAfter)
{
    const auto root = threadParser().parse(QByteArrayView(data, qsizetype(size)), readableAfter);
    return root ? asObject(*root) : std::nullopt;
}
