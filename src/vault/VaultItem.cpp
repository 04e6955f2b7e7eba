// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultItem.h"

#include <charconv>
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "base/L10n.h"
#include "catalogue/SessionInfo.h"

namespace {

constexpr qint64 kReferenceEpochMs = 978307200000LL; // 2001-01-01 00:00:00 UTC

const QLatin1String kId("id");
const QLatin1String kKind("kind");
const QLatin1String kTitle("title");
const QLatin1String kFields("fields");
const QLatin1String kNotes("notes");
const QLatin1String kUpdated("updated");
const QLatin1String kAgentAccess("agentAccess");
const QLatin1String kLabel("label");
const QLatin1String kValue("value");
const QLatin1String kSecret("secret");

struct StartField
{
    const char* label;
    bool secret;
};

QList<VaultField> startFields(VaultItem::Kind kind)
{
    static const StartField login[] = {{"Usuario o correo", false}, {"Contraseña", true}, {"Sitio web", false}};
    static const StartField card[] = {{"Titular", false},
                                      {"Número de tarjeta", true},
                                      {"Vence (MM/AA)", false},
                                      {"Código de seguridad", true},
                                      {"PIN", true}};
    static const StartField identity[] = {{"Nombre completo", false}, {"Documento de identidad", true},
                                          {"Fecha de nacimiento", true}, {"Teléfono", false},
                                          {"Correo", false},          {"Dirección", false}};
    static const StartField credential[] = {{"Servicio", false}, {"Clave o ID", false}, {"Secreto o token", true}};

    auto build = [](const auto& table) {
        QList<VaultField> out;
        for (const StartField& f : table) {
            VaultField field;
            field.label = tr_(f.label);
            field.secret = f.secret;
            out.append(field);
        }
        return out;
    };
    switch (kind) {
    case VaultItem::Kind::login:
        return build(login);
    case VaultItem::Kind::card:
        return build(card);
    case VaultItem::Kind::identity:
        return build(identity);
    case VaultItem::Kind::credential:
        return build(credential);
    case VaultItem::Kind::note:
        break;
    }
    return {};
}

// --- writer: compact JSON straight into the wiping buffer, so the plaintext
// never passes through buffers that are freed unwiped.

void appendUtf8(SecretBytes& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

void appendString(SecretBytes& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        switch (u) {
        case u'"':
            out.append(QByteArrayView("\\\""));
            continue;
        case u'\\':
            out.append(QByteArrayView("\\\\"));
            continue;
        case u'\n':
            out.append(QByteArrayView("\\n"));
            continue;
        case u'\r':
            out.append(QByteArrayView("\\r"));
            continue;
        case u'\t':
            out.append(QByteArrayView("\\t"));
            continue;
        default:
            break;
        }
        if (u < 0x20) {
            out.append(QByteArrayView("\\u00"));
            out.append(hex[u >> 4]);
            out.append(hex[u & 0xF]);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, d[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            appendUtf8(out, 0xFFFD); // a lone surrogate has no UTF-8 form
        } else {
            appendUtf8(out, u);
        }
    }
    out.append('"');
}

void appendKey(SecretBytes& out, QLatin1String key, bool first)
{
    if (!first)
        out.append(',');
    out.append('"');
    out.append(QByteArrayView(key.data(), key.size()));
    out.append(QByteArrayView("\":"));
}

void appendUuid(SecretBytes& out, const QUuid& id)
{
    const QByteArray text = id.toByteArray(QUuid::WithoutBraces).toUpper();
    out.append('"');
    out.append(text);
    out.append('"');
}

void appendNumber(SecretBytes& out, double value)
{
    if (!std::isfinite(value))
        value = 0;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(QByteArrayView(buf, r.ptr - buf));
}

void appendBool(SecretBytes& out, bool value)
{
    out.append(value ? QByteArrayView("true") : QByteArrayView("false"));
}

// --- reader

std::optional<QUuid> readUuid(const QJsonValue& v)
{
    if (!v.isString())
        return std::nullopt;
    const QString text = v.toString();
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

bool readText(const QJsonObject& o, QLatin1String key, QString& out)
{
    const auto it = o.constFind(key);
    if (it == o.constEnd() || !it->isString())
        return false;
    out = it->toString();
    return true;
}

std::optional<VaultField> readField(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    VaultField f;
    const auto id = readUuid(o.value(kId));
    if (!id || !readText(o, kLabel, f.label) || !readText(o, kValue, f.value))
        return std::nullopt;
    f.id = *id;
    const QJsonValue secret = o.value(kSecret);
    if (!secret.isBool())
        return std::nullopt;
    f.secret = secret.toBool();
    return f;
}

std::optional<VaultItem> readItem(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    VaultItem item;
    const auto id = readUuid(o.value(kId));
    QString kind;
    if (!id || !readText(o, kKind, kind) || !readText(o, kTitle, item.title) || !readText(o, kNotes, item.notes))
        return std::nullopt;
    item.id = *id;
    const auto k = VaultItem::kindFromRawValue(kind);
    if (!k)
        return std::nullopt;
    item.kind = *k;

    const QJsonValue fields = o.value(kFields);
    if (!fields.isArray())
        return std::nullopt;
    const QJsonArray list = fields.toArray();
    item.fields.reserve(list.size());
    for (const QJsonValue& f : list) {
        auto field = readField(f);
        if (!field)
            return std::nullopt;
        item.fields.append(std::move(*field));
    }

    const auto updated = readDate(o.value(kUpdated));
    if (!updated)
        return std::nullopt;
    item.updated = *updated;

    const QJsonValue agent = o.value(kAgentAccess);
    if (agent.isBool())
        item.agentAccess = agent.toBool();
    else if (!agent.isUndefined() && !agent.isNull())
        return std::nullopt;
    return item;
}

} // namespace

VaultItem::VaultItem(Kind k)
    : kind(k)
    , fields(startFields(k))
{
}

bool VaultItem::matches(const QString& query) const
{
    const QStringList pieces = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return true;
    QString text = title;
    for (const VaultField& f : fields) {
        if (f.secret)
            continue;
        text += QLatin1Char('\n');
        text += f.value;
    }
    text = text.toLower();
    for (const QString& piece : pieces)
        if (!text.contains(piece))
            return false;
    return true;
}

bool VaultItem::availableToAgents() const
{
    return (kind == Kind::login || kind == Kind::credential) && agentAccess.value_or(false);
}

QString VaultItem::kindRawValue(Kind k)
{
    switch (k) {
    case Kind::login:
        return QStringLiteral("login");
    case Kind::card:
        return QStringLiteral("card");
    case Kind::identity:
        return QStringLiteral("identity");
    case Kind::credential:
        return QStringLiteral("credential");
    case Kind::note:
        return QStringLiteral("note");
    }
    return {};
}

std::optional<VaultItem::Kind> VaultItem::kindFromRawValue(const QString& raw)
{
    for (Kind k : allKinds())
        if (kindRawValue(k) == raw)
            return k;
    return std::nullopt;
}

QList<VaultItem::Kind> VaultItem::allKinds()
{
    return {Kind::login, Kind::card, Kind::identity, Kind::credential, Kind::note};
}

SecretBytes VaultItems::encode(const QList<VaultItem>& items)
{
    SecretBytes out;
    out.reserve(256);
    out.append('[');
    bool firstItem = true;
    for (const VaultItem& item : items) {
        if (!firstItem)
            out.append(',');
        firstItem = false;
        out.append('{');
        appendKey(out, kId, true);
        appendUuid(out, item.id);
        appendKey(out, kKind, false);
        appendString(out, VaultItem::kindRawValue(item.kind));
        appendKey(out, kTitle, false);
        appendString(out, item.title);
        appendKey(out, kFields, false);
        out.append('[');
        bool firstField = true;
        for (const VaultField& f : item.fields) {
            if (!firstField)
                out.append(',');
            firstField = false;
            out.append('{');
            appendKey(out, kId, true);
            appendUuid(out, f.id);
            appendKey(out, kLabel, false);
            appendString(out, f.label);
            appendKey(out, kValue, false);
            appendString(out, f.value);
            appendKey(out, kSecret, false);
            appendBool(out, f.secret);
            out.append('}');
        }
        out.append(']');
        appendKey(out, kNotes, false);
        appendString(out, item.notes);
        appendKey(out, kUpdated, false);
        const qint64 ms = item.updated.isValid() ? item.updated.toMSecsSinceEpoch() : kReferenceEpochMs;
        appendNumber(out, double(ms - kReferenceEpochMs) / 1000.0);
        if (item.agentAccess) {
            appendKey(out, kAgentAccess, false);
            appendBool(out, *item.agentAccess);
        }
        out.append('}');
    }
    out.append(']');
    return out;
}

std::optional<QList<VaultItem>> VaultItems::decode(QByteArrayView json)
{
    QJsonParseError error{};
    // fromRawData: the parser reads the caller's (wiped) buffer in place.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size()), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    QList<VaultItem> items;
    items.reserve(array.size());
    for (const QJsonValue& v : array) {
        auto item = readItem(v);
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    return items;
}
