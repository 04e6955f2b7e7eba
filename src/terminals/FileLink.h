// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>
#include <QUrl>

// Whether a link clicked in a terminal names an existing local file or
// folder. Tools and compilers print paths absolute, relative, with a tilde,
// as file: addresses, followed by a sentence's punctuation or by a line and
// column number; the literal text is tried first, then its shortened forms.
// Never runs anything and never touches the network.
namespace FileLink {

// The standardized file URL of what the text names relative to `base`
// (may be empty), with `home` for a leading tilde; nothing otherwise.
std::optional<QUrl> resolve(const QString& text, const QString& base, const QString& home);

} // namespace FileLink
