// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// Options of the UUID generator (count 1 to 500).
struct UuidOptions
{
    int count = 5;
    bool upper = false;
    bool hyphens = true;

    friend bool operator==(const UuidOptions&, const UuidOptions&) = default;
};

// Options of the password generator (length 6 to 128, count 1 to 50).
struct PasswordOptions
{
    double length = 20;
    bool lower = true;
    bool upper = true;
    bool digits = true;
    bool symbols = true;
    int count = 5;

    friend bool operator==(const PasswordOptions&, const PasswordOptions&) = default;
};

// Options of the lorem-ipsum generator (1 to 50 paragraphs).
struct LoremOptions
{
    int paragraphs = 3;

    friend bool operator==(const LoremOptions&, const LoremOptions&) = default;
};

// Random and filler text of the generator tools. Every choice is uniform over
// its set (rejection sampling, no modulo bias) and draws from the system
// random number generator unless a test passes its own source of 32-bit
// words.
namespace Generators {

using RandomWords = std::function<quint32()>;

// The system generator (the kernel's random source).
RandomWords systemRandom();

// A uniform number in [0, bound) for bound >= 1.
quint32 uniform(quint32 bound, const RandomWords& random);

// A random version-4 UUID in canonical upper-case form (8-4-4-4-12).
QString uuidV4(const RandomWords& random = systemRandom());

// The password classes in their fixed order: lower-case without "l",
// upper-case without "I" and "O", digits without "0" and "1", and symbols.
const QStringList& passwordClasses();

// Lorem's 62 words in order.
const QStringList& loremWords();

// The generated outputs: lines (or paragraphs) joined by line feeds, with no
// line feed at the end. Out-of-range options are clamped to their ranges.
QString uuids(const UuidOptions& options, const RandomWords& random = systemRandom());
QString passwords(const PasswordOptions& options, const RandomWords& random = systemRandom());
QString lorem(const LoremOptions& options, const RandomWords& random = systemRandom());

} // namespace Generators
