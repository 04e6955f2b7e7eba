// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/JsonNumbers.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include <locale.h>

namespace {

// Copies JSON text in one pass, tracking whether it is inside a string, and hands each run of
// number characters outside strings to strtod. Only a run reported as out of range is rewritten.
// Grammar is not checked.
bool numberByte(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// strtod in the C locale: the program's locale may use a decimal comma.
double parseC(const QByteArray& token, bool& outOfRange)
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // strtod sets errno on a range error but never clears it, so a stale ERANGE would condemn a
    // good number.
    errno = 0;
    const double d = c ? ::strtod_l(token.constData(), nullptr, c) : std::strtod(token.constData(), nullptr);
    outOfRange = errno == ERANGE;
    return d;
}

} // namespace

QByteArray JsonNumbers::inRange(const QByteArray& json)
{
    QByteArray out;
    out.reserve(json.size());
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inString) {
            out += c;
            // The byte after a backslash is copied along with it, so an escaped quote does not end
            // the string.
            if (c == '\\' && i + 1 < json.size())
                out += json.at(++i);
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        // The "e" of true is a number byte too, so a token starts only at a minus or a digit.
        if (c != '-' && (c < '0' || c > '9')) {
            out += c;
            continue;
        }
        qsizetype end = i;
        while (end < json.size() && numberByte(json.at(end)))
            ++end;
        const QByteArray token = json.mid(i, end - i);
        bool outOfRange = false;
        const double d = parseC(token, outOfRange);
        // "1e999" parses to infinity and becomes the largest double; "1e-999" parses to zero and
        // becomes 0.
        if (!outOfRange)
            out += token;
        else if (std::isinf(d) || std::fabs(d) > 1.0)
            out += token.startsWith('-') ? QByteArrayLiteral("-1.7976931348623157e308")
                                         : QByteArrayLiteral("1.7976931348623157e308");
        else if (d != 0.0)
            out += QByteArray::number(d, 'g', 17); // a subnormal, as near as it gets
        else
            out += '0'; // below the smallest double: zero is the nearest
        // The loop's own increment then lands on the first byte after the token.
        i = end - 1;
    }
    return out;
}
