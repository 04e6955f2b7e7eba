// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultItem.h"

#include <charconv>
#include <cmath>

#include <QJsonValue>

#include "base/L10n.h"
#include "catalogue/SessionInfo.h"
#include "vault/VaultJsonReader.h"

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
    static const StartField identity[] = {{"Nombre completo", false},
                                          {"Documento de identidad", true},
                                          {"Fecha de nacimiento", true},
                                          {"Teléfono", false},
                                          {"Correo", false},
                                          {"Dirección", false}};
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

// --- reader: straight from the decrypted buffer (VaultJsonReader).

std::optional<QUuid> uuidFrom(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

bool readUuid(VaultJsonReader& r, QUuid& out)
{
    QString text;
    if (!r.readString(text))
        return false;
    const auto id = uuidFrom(text);
    if (!id)
        return false;
    out = *id;
    return true;
}

std::optional<VaultField> readField(VaultJsonReader& r)
{
    VaultField f;
    bool id = false, label = false, value = false, secret = false;
    const bool ok = r.readObject([&](const QString& key) {
        if (key == kId)
            return id = readUuid(r, f.id);
        if (key == kLabel)
            return label = r.readString(f.label);
        if (key == kValue)
            return value = r.readString(f.value);
        if (key == kSecret)
            return secret = r.readBool(f.secret);
        return r.skipValue();
    });
    if (!ok || !id || !label || !value || !secret)
        return std::nullopt;
    return f;
}

std::optional<VaultItem> readItem(VaultJsonReader& r)
{
    VaultItem item;
    item.fields.clear();
    bool id = false, kind = false, title = false, fields = false, notes = false, updated = false;
    const bool ok = r.readObject([&](const QString& key) {
        if (key == kId)
            return id = readUuid(r, item.id);
        if (key == kKind) {
            QString raw;
            if (!r.readString(raw))
                return false;
            const auto k = VaultItem::kindFromRawValue(raw);
            if (!k)
                return false;
            item.kind = *k;
            return kind = true;
        }
        if (key == kTitle)
            return title = r.readString(item.title);
        if (key == kNotes)
            return notes = r.readString(item.notes);
        if (key == kFields) {
            item.fields.clear();
            return fields = r.readArray([&] {
                auto field = readField(r);
                if (!field)
                    return false;
                item.fields.append(std::move(*field));
                return true;
            });
        }
        if (key == kUpdated) {
            double seconds = 0;
            if (!r.readNumber(seconds))
                return false;
            const auto date = readDate(QJsonValue(seconds));
            if (!date)
                return false;
            item.updated = *date;
            return updated = true;
        }
        if (key == kAgentAccess) {
            if (r.peek() == VaultJsonReader::Type::null) {
                item.agentAccess.reset();
                return r.readNull();
            }
            bool choice = false;
            if (!r.readBool(choice))
                return false;
            item.agentAccess = choice;
            return true;
        }
        return r.skipValue();
    });
    if (!ok || !id || !kind || !title || !fields || !notes || !updated)
        return std::nullopt;
    return item;
}

} // namespace

VaultItem::VaultItem(Kind k) : kind(k), fields(startFields(k)) {}

bool VaultItem::matches(const QString& query) const
{
    const QStringList pieces = searchPieces(query);
    return pieces.isEmpty() || matchesPieces(searchText(), pieces);
}

QString VaultItem::searchText() const
{
    QString text = title;
    for (const VaultField& f : fields) {
        if (f.secret)
            continue;
        text += QLatin1Char('\n');
        text += f.value;
    }
    return text.toLower();
}

QStringList VaultItem::searchPieces(const QString& query)
{
    return query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool VaultItem::matchesPieces(const QString& searchText, const QStringList& pieces)
{
    for (const QString& piece : pieces)
        if (!searchText.contains(piece))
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

QString VaultItem::label(Kind k)
{
    switch (k) {
    case Kind::login:
        return tr_("Contraseñas");
    case Kind::card:
        return tr_("Tarjetas");
    case Kind::identity:
        return tr_("Datos personales");
    case Kind::credential:
        return tr_("Credenciales y claves");
    case Kind::note:
        break;
    }
    return tr_("Notas seguras");
}

QString VaultItem::one(Kind k)
{
    switch (k) {
    case Kind::login:
        return tr_("Contraseña");
    case Kind::card:
        return tr_("Tarjeta");
    case Kind::identity:
        return tr_("Datos personales");
    case Kind::credential:
        return tr_("Credencial o clave");
    case Kind::note:
        break;
    }
    return tr_("Nota segura");
}

QString VaultItem::symbol(Kind k)
{
    switch (k) {
    case Kind::login:
        return QStringLiteral("key.fill");
    case Kind::card:
        return QStringLiteral("creditcard.fill");
    case Kind::identity:
        return QStringLiteral("person.text.rectangle.fill");
    case Kind::credential:
        return QStringLiteral("terminal.fill");
    case Kind::note:
        break;
    }
    return QStringLiteral("note.text");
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
    VaultJsonReader r(json);
    QList<VaultItem> items;
    const bool ok = r.readArray([&] {
        auto item = readItem(r);
        if (!item)
            return false;
        items.append(std::move(*item));
        return true;
    });
    if (!ok || !r.atEnd())
        return std::nullopt;
    return items;
}
