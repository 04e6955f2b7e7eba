// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>

// A small compact JSON writer for files whose key order and number form are
// fixed: keys come out in the order they are written, strings are escaped
// the way the files have always been written ("\/" for every slash, \uXXXX
// for other control characters, everything else as raw UTF-8).
namespace OrderedJson {

// Appends `text` as a JSON string literal.
void appendString(QByteArray& out, QStringView text);

// Writes one object into `out`: "{" on construction, "}" on destruction.
class Object
{
public:
    explicit Object(QByteArray& out);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void text(QLatin1String key, QStringView value);
    void number(QLatin1String key, double value); // shortest plain decimal
    void texts(QLatin1String key, const QStringList& values);

private:
    void key(QLatin1String key);

    QByteArray& m_out;
    bool m_first = true;
};

} // namespace OrderedJson
