// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "devtools/DevTool.h"

// What a two-way panel shows after a conversion.
struct TwoWayOutcome
{
    QString output;
    std::optional<QString> error;

    friend bool operator==(const TwoWayOutcome&, const TwoWayOutcome&) = default;
};

// The pair of conversions behind a two-way panel (Base64, URL, HTML) and its
// button labels.
struct TwoWayConversion
{
    using Function = std::function<std::optional<QString>(const QString&)>;

    QString encodeLabel;
    QString decodeLabel;
    Function encode;
    Function decode;

    // The pair of `base64`, `url` and `html`; none for the other tools.
    static std::optional<TwoWayConversion> forTool(DevTool tool);

    // Applies `function` to the input as it stands (no trimming): its text,
    // or an empty result and "No se pudo convertir: revisa el texto de
    // entrada." when it gives none.
    static TwoWayOutcome run(const Function& function, const QString& input);
};
