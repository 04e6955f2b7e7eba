// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QByteArrayView>
#include <QString>

// A strict pull reader of JSON text (RFC 8259) for the decrypted element
// list. It reads the caller's buffer in place and makes no copies of its own
// beyond the strings it hands out (an escaped string is put together in a
// buffer that is wiped), so the plaintext does not linger in freed memory
// the way a general document parser's internal copies would. Invalid UTF-8,
// control characters in strings, lone surrogate escapes, numbers outside the
// grammar and nesting deeper than 64 levels are errors.
class VaultJsonReader
{
public:
    explicit VaultJsonReader(QByteArrayView text);

    enum class Type { none, object, array, string, number, boolean, null };
    // The type of the next value, without reading it; none at the end or
    // before anything that cannot start a value.
    Type peek();

    bool readString(QString& out);
    bool readNumber(double& out);
    bool readBool(bool& out);
    bool readNull();
    // Reads an object, calling `member` with each key; `member` must read
    // (or skip) the value and return false to stop with an error.
    bool readObject(const std::function<bool(const QString& key)>& member);
    // Reads an array, calling `element` for each value, which it must read.
    bool readArray(const std::function<bool()>& element);
    // Reads and drops one value of any type.
    bool skipValue();
    // True when only whitespace is left.
    bool atEnd();

private:
    void skipSpace();
    bool expect(char c);
    bool skipValue(int depth);
    bool readObject(const std::function<bool(const QString& key)>& member, int depth);
    bool readArray(const std::function<bool()>& element, int depth);

    const char* m_p;
    const char* m_end;
    int m_depth = 0;
};
