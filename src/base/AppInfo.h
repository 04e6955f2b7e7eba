// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

// Facts about the running program itself.
namespace AppInfo {

// The program's version text ("0.1.0"); "?" when unknown.
QString version();

// Absolute path of the running executable (from /proc/self/exe).
QString executablePath();

// True for a program put in place by `cmake --install`, false for one run
// from a build tree. The install step writes the marker file
// "quorvantel-installed" beside the executable; a build tree has none.
bool isInstalledBuild();

// Tests decide the answer of isInstalledBuild(); nullopt restores the check.
void setInstalledBuildOverride(std::optional<bool> installed);

inline constexpr char installedMarkerName[] = "quorvantel-installed";

} // namespace AppInfo
