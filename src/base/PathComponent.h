// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The one check of names taken from records (a scan cache, a log, an
// archive listing) before they are joined to a folder: a record edited by
// hand must never name the folder itself, its parent or a file elsewhere.
namespace PathComponent {

// One name: never empty, "." or "..", without a slash or a zero character.
bool isSafe(const QString& name);

// A relative path: not empty, and every part between slashes a safe name
// (so no leading slash, no empty part, nothing that climbs out).
bool isSafeRelative(const QString& relPath);

} // namespace PathComponent
