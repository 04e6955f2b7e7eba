// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QString>

// The kind of a feedback message, in the order every list of kinds shows
// them. The raw value is what the feedback request sends.
enum class FeedbackKind {
    bug,
    idea,
    other,
};

namespace FeedbackKinds {

// bug, idea, other.
QList<FeedbackKind> all();
// "bug", "idea" or "other".
QString rawValue(FeedbackKind kind);
// The kind of a raw value; nullopt for any other text (the comparison is exact).
std::optional<FeedbackKind> fromRawValue(const QString& raw);
// The label shown to the user, through the localisation table.
QString label(FeedbackKind kind);

} // namespace FeedbackKinds
