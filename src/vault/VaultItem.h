// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QString>
#include <QUuid>

#include "vault/SecretBytes.h"
#include "vault/VaultField.h"

// One stored secret record of the vault: a login, a payment card, identity
// data, a credential for a service or a free-text note, with its ordered
// labelled values. Elements are plain values: the editor changes a copy and
// hands it back whole to the vault controller.
struct VaultItem
{
    // In listing order (also the order of the list's sections and of the
    // add menu). The raw values are the stored texts.
    enum class Kind { login, card, identity, credential, note };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::login;
    QString title;
    QList<VaultField> fields;
    QString notes;
    QDateTime updated = QDateTime::currentDateTimeUtc();
    // The user's choice whether AI agents may use this element; absent until
    // the user decides.
    std::optional<bool> agentAccess;

    VaultItem() = default;
    // A new element of `kind`: fresh id, empty title and notes, now as
    // `updated`, no agent choice, and the kind's starting fields (labels
    // taken from the localisation table now and stored as they are).
    explicit VaultItem(Kind kind);

    friend bool operator==(const VaultItem&, const VaultItem&) = default;

    // The element list's search: every piece of the query (split at spaces,
    // empty pieces dropped, lower-cased) occurs in the lower-cased title and
    // non-secret values joined with line feeds. No pieces match everything.
    bool matches(const QString& query) const;
    // The same rule in two halves, for a list that keeps each element's
    // lower-cased text between keystrokes: matches(q) is
    // matchesPieces(searchText(), searchPieces(q)), no pieces matching all.
    QString searchText() const;
    static QStringList searchPieces(const QString& query);
    static bool matchesPieces(const QString& searchText, const QStringList& pieces);

    // Offered to agents: a login or credential whose agentAccess is true.
    bool availableToAgents() const;

    static QString kindRawValue(Kind kind);
    // The list's section title of a kind ("Contraseñas"), its entry in the
    // add menu ("Contraseña") and its symbol name ("key.fill"); the two
    // texts in the current language.
    static QString label(Kind kind);
    static QString one(Kind kind);
    static QString symbol(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString& raw);
    static QList<Kind> allKinds();
};

// The JSON form of the element list: one compact array of element objects
// ("id", "kind", "title", "fields", "notes", "updated", "agentAccess" when
// the choice exists). Ids are upper-case canonical UUIDs; "updated" is
// seconds since 2001-01-01 UTC with fraction.
namespace VaultItems {

// The encoded list, in a buffer that wipes itself (it is the plaintext that
// gets sealed).
SecretBytes encode(const QList<VaultItem>& items);

// Strict: a missing key, a value of the wrong type or an unknown kind in any
// element makes the whole list unreadable. Unknown keys are ignored; keys may
// come in any order; "agentAccess" may be missing or null.
std::optional<QList<VaultItem>> decode(QByteArrayView json);

} // namespace VaultItems
