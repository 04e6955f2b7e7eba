// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Claude Code's retention period: the tool deletes transcripts older than
// `cleanupPeriodDays` of its user settings file (Paths::claudeDir() +
// "/settings.json"). The settings window shows whether the period counts as
// forever (3650 days or more) and, on request, sets it to 36500 days after
// keeping the previous bytes in "settings.json.bak-quorvantel".
namespace ClaudeSettings {

// True when the file parses to a non-empty JSON object whose
// cleanupPeriodDays is a whole number greater than 3649.
bool keepsForever();

// Sets cleanupPeriodDays to 36500, keeping every other key. A file that is
// not a JSON object is never touched (false); a missing file is created with
// the one key when its folder exists. The copy and the rewritten file keep
// the original's permissions, since the file can hold keys. True when the
// new value was written.
[[nodiscard]] bool keepForever();

} // namespace ClaudeSettings
