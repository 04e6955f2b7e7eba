// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/TwoWayConversion.h"

#include "base/L10n.h"
#include "devtools/Base64Text.h"
#include "devtools/HTMLEntities.h"
#include "devtools/UrlEncoding.h"

std::optional<TwoWayConversion> TwoWayConversion::forTool(DevTool tool)
{
    TwoWayConversion c;
    c.encodeLabel = tr_("Codificar");
    c.decodeLabel = tr_("Decodificar");
    switch (tool) {
    case DevTool::base64:
        c.encode = [](const QString& s) -> std::optional<QString> { return Base64Text::encode(s); };
        c.decode = [](const QString& s) { return Base64Text::decode(s); };
        return c;
    case DevTool::url:
        c.encode = [](const QString& s) { return UrlEncoding::encode(s); };
        c.decode = [](const QString& s) { return UrlEncoding::decode(s); };
        return c;
    case DevTool::html:
        c.encode = [](const QString& s) -> std::optional<QString> { return HTMLEntities::encode(s); };
        c.decode = [](const QString& s) -> std::optional<QString> { return HTMLEntities::decode(s); };
        return c;
    default:
        return std::nullopt;
    }
}

TwoWayOutcome TwoWayConversion::run(const Function& function, const QString& input)
{
    const std::optional<QString> result = function ? function(input) : std::nullopt;
    if (!result)
        return {QString(), tr_("No se pudo convertir: revisa el texto de entrada.")};
    return {*result, std::nullopt};
}
