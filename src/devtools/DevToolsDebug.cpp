// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/DevToolsDebug.h"

namespace {

std::optional<QString>& storage()
{
    static std::optional<QString> text;
    return text;
}

} // namespace

std::optional<QString> DevToolsDebug::sampleJSON()
{
    return storage();
}

void DevToolsDebug::setSampleJSON(std::optional<QString> text)
{
    storage() = std::move(text);
}
