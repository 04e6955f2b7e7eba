// SPDX-License-Identifier: GPL-3.0-or-later
#include "selftest/widgets/RenderHooks.h"

#include <QHash>

namespace {

RenderHooks::CodeWorkspace& workspaceFactory()
{
    static RenderHooks::CodeWorkspace factory;
    return factory;
}

QHash<QString, RenderHooks::Screen>& screens()
{
    static QHash<QString, RenderHooks::Screen> table;
    return table;
}

} // namespace

void RenderHooks::setCodeWorkspace(CodeWorkspace factory)
{
    workspaceFactory() = std::move(factory);
}

const RenderHooks::CodeWorkspace& RenderHooks::codeWorkspace()
{
    return workspaceFactory();
}

void RenderHooks::setScreen(const QString& name, Screen factory)
{
    screens().insert(name, std::move(factory));
}

RenderHooks::Screen RenderHooks::screen(const QString& name)
{
    return screens().value(name);
}
