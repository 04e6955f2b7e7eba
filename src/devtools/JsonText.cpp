// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/JsonText.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QLocale>

#include "base/L10n.h"
#include "base/Text.h"

namespace {

// Nesting deeper than this is refused rather than risking the stack.
constexpr int kMaxDepth = 2000;

struct Node
{
    enum Kind { Scalar, Object, Array } kind = Scalar;
    QString raw;    // a scalar as written (string with its quotes)
    QString key;    // decoded key, for members of an object
    QString rawKey; // the key as written, quotes included
    std::vector<Node> children;
};

class Reader
{
public:
    Reader(const QString& text, bool build) : m_s(text), m_build(build) {}

    Result<Node> document(JsonText::TopLevel top)
    {
        skipSpace();
        if (m_pos >= m_s.size())
            return fail(tr_("el texto está vacío"));
        const QChar c = m_s.at(m_pos);
        if (top == JsonText::TopLevel::ContainerOnly && c != u'{' && c != u'[')
            return fail(tr_("se esperaba un objeto o una lista"));
        Node root;
        if (!value(root, 0))
            return Error{m_error};
        skipSpace();
        if (m_pos < m_s.size())
            return fail(tr_("sobra texto tras el valor"));
        return root;
    }

private:
    const QString& m_s;
    bool m_build;
    qsizetype m_pos = 0;
    QString m_error;

    Error fail(const QString& what)
    {
        setError(what);
        return Error{m_error};
    }

    bool setError(const QString& what)
    {
        if (!m_error.isEmpty())
            return false;
        qsizetype line = 1;
        qsizetype column = 1;
        for (qsizetype i = 0; i < m_pos && i < m_s.size(); ++i) {
            if (m_s.at(i) == u'\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        m_error = tr_("%1 (línea %2, columna %3)").arg(what).arg(line).arg(column);
        return false;
    }

    QString describeHere() const
    {
        if (m_pos >= m_s.size())
            return tr_("fin del texto inesperado");
        const char32_t c = m_s.at(m_pos).unicode();
        if (c < 0x20)
            return tr_("carácter de control inesperado");
        const bool pair =
            m_s.at(m_pos).isHighSurrogate() && m_pos + 1 < m_s.size() && m_s.at(m_pos + 1).isLowSurrogate();
        return tr_("carácter inesperado «%1»").arg(m_s.mid(m_pos, pair ? 2 : 1));
    }

    void skipSpace()
    {
        while (m_pos < m_s.size()) {
            const char16_t c = m_s.at(m_pos).unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++m_pos;
        }
    }

    bool literal(const char* word)
    {
        const QLatin1String w(word);
        if (m_s.mid(m_pos, w.size()) != w)
            return setError(describeHere());
        m_pos += w.size();
        return true;
    }

    bool value(Node& out, int depth)
    {
        if (m_pos >= m_s.size())
            return setError(describeHere());
        const qsizetype start = m_pos;
        const char16_t c = m_s.at(m_pos).unicode();
        bool ok = false;
        switch (c) {
        case u'{':
            return container(out, depth, true);
        case u'[':
            return container(out, depth, false);
        case u'"':
            ok = string(nullptr);
            break;
        case u't':
            ok = literal("true");
            break;
        case u'f':
            ok = literal("false");
            break;
        case u'n':
            ok = literal("null");
            break;
        default:
            if (c == u'-' || (c >= u'0' && c <= u'9'))
                ok = number();
            else
                return setError(describeHere());
        }
        if (ok && m_build) {
            out.kind = Node::Scalar;
            out.raw = m_s.mid(start, m_pos - start);
        }
        return ok;
    }

    bool digits()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_s.size() && m_s.at(m_pos) >= u'0' && m_s.at(m_pos) <= u'9')
            ++m_pos;
        return m_pos > start || setError(describeHere());
    }

    bool number()
    {
        if (m_s.at(m_pos) == u'-')
            ++m_pos;
        if (m_pos < m_s.size() && m_s.at(m_pos) == u'0') {
            ++m_pos;
        } else if (!digits()) {
            return false;
        }
        if (m_pos < m_s.size() && m_s.at(m_pos) == u'.') {
            ++m_pos;
            if (!digits())
                return false;
        }
        if (m_pos < m_s.size() && (m_s.at(m_pos) == u'e' || m_s.at(m_pos) == u'E')) {
            ++m_pos;
            if (m_pos < m_s.size() && (m_s.at(m_pos) == u'+' || m_s.at(m_pos) == u'-'))
                ++m_pos;
            if (!digits())
                return false;
        }
        // A number runs into a letter or digit only when it is malformed (01, 1x).
        if (m_pos < m_s.size() && (m_s.at(m_pos).isLetterOrNumber() || m_s.at(m_pos) == u'.'))
            return setError(describeHere());
        return true;
    }

    static int hexValue(QChar ch) { return Text::hexDigit(ch.unicode()); }

    // Reads a string at m_pos (an opening quote); `decoded` receives its value.
    bool string(QString* decoded)
    {
        ++m_pos; // opening quote
        while (m_pos < m_s.size()) {
            const QChar ch = m_s.at(m_pos);
            const char16_t c = ch.unicode();
            if (c == u'"') {
                ++m_pos;
                return true;
            }
            if (c < 0x20)
                return setError(tr_("carácter de control sin escapar dentro de un texto"));
            if (c != u'\\') {
                if (decoded)
                    decoded->append(ch);
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (m_pos >= m_s.size())
                break;
            const char16_t e = m_s.at(m_pos).unicode();
            char16_t plain = 0;
            switch (e) {
            case u'"':
                plain = u'"';
                break;
            case u'\\':
                plain = u'\\';
                break;
            case u'/':
                plain = u'/';
                break;
            case u'b':
                plain = u'\b';
                break;
            case u'f':
                plain = u'\f';
                break;
            case u'n':
                plain = u'\n';
                break;
            case u'r':
                plain = u'\r';
                break;
            case u't':
                plain = u'\t';
                break;
            case u'u': {
                int code = 0;
                for (int k = 1; k <= 4; ++k) {
                    const int h = m_pos + k < m_s.size() ? hexValue(m_s.at(m_pos + k)) : -1;
                    if (h < 0) {
                        m_pos += k;
                        return setError(tr_("secuencia \\u incompleta"));
                    }
                    code = code * 16 + h;
                }
                m_pos += 5;
                if (decoded)
                    decoded->append(QChar(char16_t(code)));
                continue;
            }
            default:
                return setError(tr_("escape no válido dentro de un texto"));
            }
            if (decoded)
                decoded->append(QChar(plain));
            ++m_pos;
        }
        return setError(tr_("texto sin cerrar"));
    }

    bool container(Node& out, int depth, bool isObject)
    {
        if (depth >= kMaxDepth)
            return setError(tr_("anidamiento demasiado profundo"));
        const char16_t closer = isObject ? u'}' : u']';
        if (m_build)
            out.kind = isObject ? Node::Object : Node::Array;
        ++m_pos; // opener
        skipSpace();
        if (m_pos < m_s.size() && m_s.at(m_pos) == closer) {
            ++m_pos;
            return true;
        }
        for (;;) {
            Node child;
            if (isObject) {
                if (m_pos >= m_s.size() || m_s.at(m_pos) != u'"')
                    return setError(m_pos < m_s.size() ? tr_("se esperaba una clave entre comillas") : describeHere());
                const qsizetype keyStart = m_pos;
                if (!string(m_build ? &child.key : nullptr))
                    return false;
                if (m_build)
                    child.rawKey = m_s.mid(keyStart, m_pos - keyStart);
                skipSpace();
                if (m_pos >= m_s.size() || m_s.at(m_pos) != u':')
                    return setError(m_pos < m_s.size() ? tr_("se esperaban dos puntos tras la clave") : describeHere());
                ++m_pos;
                skipSpace();
            }
            if (!value(child, depth + 1))
                return false;
            if (m_build)
                out.children.push_back(std::move(child));
            skipSpace();
            if (m_pos >= m_s.size())
                return setError(describeHere());
            const char16_t c = m_s.at(m_pos).unicode();
            if (c == closer) {
                ++m_pos;
                return true;
            }
            if (c != u',')
                return setError(describeHere());
            ++m_pos;
            skipSpace();
            if (m_pos < m_s.size() && m_s.at(m_pos) == closer)
                return setError(tr_("coma final antes del cierre"));
        }
    }
};

void write(Node& node, bool sortKeys, QString& out)
{
    switch (node.kind) {
    case Node::Scalar:
        out += node.raw;
        return;
    case Node::Array:
        out += u'[';
        for (size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0)
                out += u',';
            write(node.children[i], sortKeys, out);
        }
        out += u']';
        return;
    case Node::Object:
        if (sortKeys) {
            std::stable_sort(node.children.begin(), node.children.end(),
                             [](const Node& a, const Node& b) { return a.key < b.key; });
        }
        out += u'{';
        for (size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0)
                out += u',';
            out += node.children[i].rawKey;
            out += u':';
            write(node.children[i], sortKeys, out);
        }
        out += u'}';
        return;
    }
}

} // namespace

Result<void> JsonText::validate(const QString& text, TopLevel top)
{
    Reader reader(text, false);
    Result<Node> r = reader.document(top);
    if (!r)
        return Error{r.error()};
    return {};
}

std::optional<double> JsonText::memberNumber(const QString& text, const QString& key)
{
    Reader reader(text, true);
    Result<Node> r = reader.document(TopLevel::AnyValue);
    if (!r || r->kind != Node::Object || r->children.empty())
        return std::nullopt;
    for (auto it = r->children.rbegin(); it != r->children.rend(); ++it) {
        if (it->key != key)
            continue;
        const QChar first = it->raw.isEmpty() ? QChar() : it->raw.at(0);
        if (it->kind != Node::Scalar || !(first == u'-' || first.isDigit()))
            return std::nullopt;
        // A number the reader accepted; beyond the double range it reads as
        // infinity, which the caller shows as a moment no date can show.
        bool ok = false;
        const double v = QLocale::c().toDouble(it->raw, &ok);
        if (!ok)
            return it->raw.startsWith(u'-') ? -std::numeric_limits<double>::infinity()
                                            : std::numeric_limits<double>::infinity();
        return v;
    }
    return std::nullopt;
}

Result<QString> JsonText::rewrite(const QString& text, bool sortKeys, TopLevel top)
{
    Reader reader(text, true);
    Result<Node> r = reader.document(top);
    if (!r)
        return Error{r.error()};
    QString out;
    out.reserve(text.size());
    write(r.value(), sortKeys, out);
    return out;
}
