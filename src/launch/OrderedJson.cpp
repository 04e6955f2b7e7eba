// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/OrderedJson.h"

#include "launch/ReferenceDate.h"

void OrderedJson::appendString(QByteArray& out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

OrderedJson::Object::Object(QByteArray& out) : m_out(out)
{
    m_out += '{';
}

OrderedJson::Object::~Object()
{
    m_out += '}';
}

void OrderedJson::Object::key(QLatin1String key)
{
    if (!m_first)
        m_out += ',';
    m_first = false;
    appendString(m_out, QString(key));
    m_out += ':';
}

void OrderedJson::Object::text(QLatin1String k, QStringView value)
{
    key(k);
    appendString(m_out, value);
}

void OrderedJson::Object::number(QLatin1String k, double value)
{
    key(k);
    m_out += ReferenceDate::shortestDecimal(value);
}

void OrderedJson::Object::texts(QLatin1String k, const QStringList& values)
{
    key(k);
    m_out += '[';
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            m_out += ',';
        appendString(m_out, values[i]);
    }
    m_out += ']';
}
