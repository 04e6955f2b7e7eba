// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/L10n.h"

#include <mutex>

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QReadWriteLock>

namespace {

// Keeps one process-wide translation table behind a read-write lock. Readers first call
// ensureLoaded, which fills it once from the system locale unless setLanguage has already done so.
// An empty table makes text() return its key and locale() fall back to Spanish.
struct Table
{
    QReadWriteLock lock;
    QString language;
    QHash<QString, QString> texts; // Spanish key -> translation
    bool loaded = false;
};

Table& table()
{
    static Table t;
    return t;
}

// Translations live in resources ":/l10n/<language>.json" as one object
// mapping the Spanish key to the translated text. Spanish has no file.
void loadLocked(Table& t)
{
    t.texts.clear();
    if (t.language.startsWith(QLatin1String("es")))
        return;
    // Only the first two letters pick the file: "en_US" opens ":/l10n/en.json".
    QFile f(QStringLiteral(":/l10n/%1.json").arg(t.language.left(2)));
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonObject obj = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        t.texts.insert(it.key(), it.value().toString());
}

void ensureLoaded()
{
    Table& t = table();
    {
        QReadLocker r(&t.lock);
        if (t.loaded)
            return;
    }
    QWriteLocker w(&t.lock);
    // Another thread may have loaded the table between the two locks, so the flag is tested again.
    if (t.loaded)
        return;
    if (t.language.isEmpty())
        t.language = QLocale::system().name();
    loadLocked(t);
    t.loaded = true;
}

} // namespace

QString L10n::text(const QString& key)
{
    // Must come before the read lock: it may take the write lock, which would deadlock under a
    // read lock held here.
    ensureLoaded();
    Table& t = table();
    QReadLocker r(&t.lock);
    const auto it = t.texts.constFind(key);
    // An empty translation counts as missing. The string is copied while the lock is held, so a
    // later setLanguage cannot invalidate it.
    return it == t.texts.cend() || it->isEmpty() ? key : *it;
}

QString L10n::text(const char* key)
{
    return text(QString::fromUtf8(key));
}

void L10n::setLanguage(const QString& language)
{
    Table& t = table();
    QWriteLocker w(&t.lock);
    t.language = language;
    loadLocked(t);
    // Keeps ensureLoaded from loading again on the next read.
    t.loaded = true;
}

QString L10n::language()
{
    ensureLoaded();
    Table& t = table();
    QReadLocker r(&t.lock);
    return t.language;
}

QLocale L10n::locale()
{
    ensureLoaded();
    Table& t = table();
    QReadLocker r(&t.lock);
    // Tests the loaded texts, not the language name, so untranslated languages get Spanish formats
    // to match their Spanish texts.
    if (!t.texts.isEmpty())
        return QLocale(t.language);
    return QLocale(QLocale::Spanish, QLocale::Spain);
}

void L10n::applyLocale()
{
    QLocale::setDefault(locale());
}
