// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One row of the hash tool: the algorithm's name and the digest as text.
struct DigestRow
{
    QString name;
    QString value;

    friend bool operator==(const DigestRow&, const DigestRow&) = default;
};

// Message digests of the hash tool, computed by OpenSSL's libcrypto.
namespace Digests {

enum class Algorithm { md5, sha1, sha256, sha384, sha512 };

// The five algorithms in row order, and each one's row name ("MD5", "SHA-1",
// "SHA-256", "SHA-384", "SHA-512").
const QList<Algorithm>& all();
QString name(Algorithm algorithm);

// The raw digest of `data`.
QByteArray digest(Algorithm algorithm, const QByteArray& data);
// The digest as lower-case hexadecimal, two digits per byte, no separators.
QString hex(Algorithm algorithm, const QByteArray& data);

// The tool's rows for the UTF-8 bytes of `input` exactly as typed; `upper`
// turns the hexadecimal digits to upper case.
QList<DigestRow> rows(const QString& input, bool upper);

} // namespace Digests
