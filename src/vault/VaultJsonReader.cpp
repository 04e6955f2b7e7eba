// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultJsonReader.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/Text.h"
#include "vault/SecretBytes.h"

namespace {

constexpr int kMaxDepth = 64;

// Length of the valid UTF-8 sequence at `p` (at most `n` bytes), 0 when invalid.
int utf8Sequence(const unsigned char* p, std::ptrdiff_t n)
{
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    int len = 0;
    char32_t min = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

int hexValue(char c)
{
    return Text::hexDigit(char32_t(static_cast<unsigned char>(c)));
}

} // namespace

VaultJsonReader::VaultJsonReader(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

void VaultJsonReader::skipSpace()
{
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
        ++m_p;
}

bool VaultJsonReader::expect(char c)
{
    skipSpace();
    if (m_p < m_end && *m_p == c) {
        ++m_p;
        return true;
    }
    return false;
}

bool VaultJsonReader::atEnd()
{
    skipSpace();
    return m_p == m_end;
}

VaultJsonReader::Type VaultJsonReader::peek()
{
    skipSpace();
    if (m_p == m_end)
        return Type::none;
    switch (*m_p) {
    case '{':
        return Type::object;
    case '[':
        return Type::array;
    case '"':
        return Type::string;
    case 't':
    case 'f':
        return Type::boolean;
    case 'n':
        return Type::null;
    default:
        return (*m_p == '-' || (*m_p >= '0' && *m_p <= '9')) ? Type::number : Type::none;
    }
}

bool VaultJsonReader::readString(QString& out)
{
    if (!expect('"'))
        return false;
    // The common case, no escapes: one conversion straight from the buffer.
    const char* start = m_p;
    const char* q = m_p;
    while (q < m_end && *q != '"' && *q != '\\') {
        const auto c = static_cast<unsigned char>(*q);
        if (c < 0x20)
            return false;
        const int len = utf8Sequence(reinterpret_cast<const unsigned char*>(q), m_end - q);
        if (len == 0)
            return false;
        q += len;
    }
    if (q == m_end)
        return false;
    if (*q == '"') {
        out = QString::fromUtf8(start, q - start);
        m_p = q + 1;
        return true;
    }

    SecretBytes buffer;
    buffer.append(QByteArrayView(start, q - start));
    m_p = q;
    while (m_p < m_end && *m_p != '"') {
        const auto c = static_cast<unsigned char>(*m_p);
        if (c < 0x20)
            return false;
        if (c != '\\') {
            const int len = utf8Sequence(reinterpret_cast<const unsigned char*>(m_p), m_end - m_p);
            if (len == 0)
                return false;
            buffer.append(QByteArrayView(m_p, len));
            m_p += len;
            continue;
        }
        if (m_end - m_p < 2)
            return false;
        const char e = m_p[1];
        m_p += 2;
        switch (e) {
        case '"':
            buffer.append('"');
            break;
        case '\\':
            buffer.append('\\');
            break;
        case '/':
            buffer.append('/');
            break;
        case 'b':
            buffer.append('\b');
            break;
        case 'f':
            buffer.append('\f');
            break;
        case 'n':
            buffer.append('\n');
            break;
        case 'r':
            buffer.append('\r');
            break;
        case 't':
            buffer.append('\t');
            break;
        case 'u': {
            auto hex4 = [this](char32_t& v) {
                if (m_end - m_p < 4)
                    return false;
                v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hexValue(m_p[i]);
                    if (h < 0)
                        return false;
                    v = (v << 4) | char32_t(h);
                }
                m_p += 4;
                return true;
            };
            char32_t u = 0;
            if (!hex4(u))
                return false;
            if (u >= 0xDC00 && u <= 0xDFFF)
                return false; // a low surrogate without its high one
            if (u >= 0xD800 && u <= 0xDBFF) {
                char32_t low = 0;
                if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                    return false;
                m_p += 2;
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(buffer, u);
            break;
        }
        default:
            return false;
        }
    }
    if (m_p == m_end)
        return false;
    ++m_p;
    out = QString::fromUtf8(buffer.view());
    return true;
}

bool VaultJsonReader::readNumber(double& out)
{
    skipSpace();
    // The JSON grammar: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    const char* q = m_p;
    auto digits = [&] {
        const char* s = q;
        while (q < m_end && *q >= '0' && *q <= '9')
            ++q;
        return q > s;
    };
    if (q < m_end && *q == '-')
        ++q;
    if (q < m_end && *q == '0')
        ++q;
    else if (!digits())
        return false;
    if (q < m_end && *q == '.') {
        ++q;
        if (!digits())
            return false;
    }
    if (q < m_end && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q < m_end && (*q == '+' || *q == '-'))
            ++q;
        if (!digits())
            return false;
    }
    double value = 0;
    const auto r = std::from_chars(m_p, q, value);
    if (r.ec != std::errc() || r.ptr != q || !std::isfinite(value))
        return false;
    out = value;
    m_p = q;
    return true;
}

bool VaultJsonReader::readBool(bool& out)
{
    skipSpace();
    if (m_end - m_p >= 4 && std::memcmp(m_p, "true", 4) == 0) {
        m_p += 4;
        out = true;
        return true;
    }
    if (m_end - m_p >= 5 && std::memcmp(m_p, "false", 5) == 0) {
        m_p += 5;
        out = false;
        return true;
    }
    return false;
}

bool VaultJsonReader::readNull()
{
    skipSpace();
    if (m_end - m_p >= 4 && std::memcmp(m_p, "null", 4) == 0) {
        m_p += 4;
        return true;
    }
    return false;
}

bool VaultJsonReader::readObject(const std::function<bool(const QString& key)>& member)
{
    return readObject(member, m_depth);
}

bool VaultJsonReader::readObject(const std::function<bool(const QString& key)>& member, int depth)
{
    if (depth >= kMaxDepth || !expect('{'))
        return false;
    const int saved = m_depth;
    m_depth = depth + 1;
    bool ok = true;
    if (!expect('}')) {
        do {
            QString key;
            if (!readString(key) || !expect(':') || !member(key)) {
                ok = false;
                break;
            }
        } while (expect(','));
        ok = ok && expect('}');
    }
    m_depth = saved;
    return ok;
}

bool VaultJsonReader::readArray(const std::function<bool()>& element)
{
    return readArray(element, m_depth);
}

bool VaultJsonReader::readArray(const std::function<bool()>& element, int depth)
{
    if (depth >= kMaxDepth || !expect('['))
        return false;
    const int saved = m_depth;
    m_depth = depth + 1;
    bool ok = true;
    if (!expect(']')) {
        do {
            if (!element()) {
                ok = false;
                break;
            }
        } while (expect(','));
        ok = ok && expect(']');
    }
    m_depth = saved;
    return ok;
}

bool VaultJsonReader::skipValue()
{
    return skipValue(m_depth);
}

bool VaultJsonReader::skipValue(int depth)
{
    switch (peek()) {
    case Type::object:
        return readObject([&](const QString&) { return skipValue(depth + 1); }, depth);
    case Type::array:
        return readArray([&] { return skipValue(depth + 1); }, depth);
    case Type::string: {
        QString s;
        return readString(s);
    }
    case Type::number: {
        double d = 0;
        return readNumber(d);
    }
    case Type::boolean: {
        bool b = false;
        return readBool(b);
    }
    case Type::null:
        return readNull();
    case Type::none:
        break;
    }
    return false;
}
