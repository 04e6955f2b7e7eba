// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/VaultPassword.h"

#include <cstdint>
#include <cstring>

#include <QSet>
#include <QTextBoundaryFinder>

#include "base/L10n.h"
#include "vault/SecretBytes.h"
#include "vault/VaultCrypto.h"

namespace {

constexpr char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!@#$%*+-_?";
constexpr std::uint64_t kAlphabetSize = sizeof kAlphabet - 1;
static_assert(kAlphabetSize == 67);

// A random index below the alphabet's size without bias: 64-bit values in
// the incomplete last block are drawn again. False when the generator fails.
bool randomIndex(std::uint64_t& out)
{
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % kAlphabetSize); // multiple of the size
    for (;;) {
        const auto bytes = VaultCrypto::randomBytes(sizeof(std::uint64_t));
        if (!bytes)
            return false;
        std::uint64_t v = 0;
        std::memcpy(&v, bytes->data(), sizeof v);
        if (v < limit) {
            out = v % kAlphabetSize;
            wipeMemory(&v, sizeof v);
            return true;
        }
    }
}

} // namespace

std::optional<QString> VaultPassword::problem(const QString& candidate)
{
    // A letter with a combining accent is one character; two clusters that
    // differ only in composed or decomposed form are the same character.
    QSet<QString> distinct;
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, candidate);
    qsizetype start = 0;
    while (start < candidate.size()) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0 || end <= start)
            break;
        distinct.insert(candidate.mid(start, end - start).normalized(QString::NormalizationForm_C));
        ++count;
        start = end;
    }
    if (count < 12)
        return tr_("Usa al menos 12 caracteres.");
    if (distinct.size() <= 5)
        return tr_("Repite menos caracteres.");
    return std::nullopt;
}

QString VaultPassword::generate(int length)
{
    QString out;
    if (length <= 0)
        return out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        std::uint64_t index = 0;
        if (!randomIndex(index)) {
            wipeMemory(out.data(), std::size_t(out.size()) * sizeof(QChar));
            return {};
        }
        out.append(QLatin1Char(kAlphabet[index]));
    }
    return out;
}

QLatin1String VaultPassword::alphabet()
{
    return QLatin1String(kAlphabet, qsizetype(kAlphabetSize));
}
