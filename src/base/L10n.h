// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

// The localisation table. Every user-visible text is written in Spanish and
// that Spanish text is the key; placeholders are Qt's %1, %2, ... so callers
// fill them with QString::arg(). For the Spanish locale (and for any locale
// without a translation) the key is returned unchanged.
namespace L10n {

// The text for `key` in the current UI language.
QString text(const char* key);
QString text(const QString& key);

// Selects the language used by text(); "es" by default, taken from the
// process locale at first use. Exposed for tests and for the command line.
void setLanguage(const QString& language);
QString language();

// The locale of the interface's language, for dates, numbers and sizes:
// Spanish (Spain) unless a translation of the language is loaded, whatever
// the process locale (LANG unset, C.UTF-8, en_US.UTF-8, ...).
QLocale locale();
// Makes `locale()` the default QLocale of the process, so every QLocale()
// formats in the interface's language. Called once at start.
void applyLocale();

} // namespace L10n

// Short form used throughout the code base: tr_("Leyendo %1/%2…").arg(i).arg(n)
inline QString tr_(const char* key)
{
    return L10n::text(key);
}
