// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

// One language the code editor knows: a short lower-case identifier (in most
// cases the usual file extension) and the name shown to the user.
struct Lang
{
    QString id;
    QString name;

    friend bool operator==(const Lang&, const Lang&) = default;

    // The 27 languages, in the order of the language menu; built once, on
    // first use (only the first name, "Texto plano", is localised).
    static const QList<Lang>& all();

    // The language of a file from the lower-cased text after the last dot
    // of its name, through the alias table ("yaml" is "yml", "h" is "c",
    // ...); "txt" for no file and for anything the tables do not name.
    static QString detect(const std::optional<QString>& filePath);

    // The name of the language with this id; the localised "Texto plano"
    // for any other text (aliases included).
    static QString displayName(const QString& id);

    // The extension aliases, extension first.
    static const QList<std::pair<QString, QString>>& aliases();
};

size_t qHash(const Lang& lang, size_t seed = 0);
