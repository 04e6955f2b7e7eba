// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <sys/types.h>

#include <QString>

// What the kernel tells about other processes, through /proc.
namespace ProcessInfo {

// The current folder of process `pid`, or nothing when it is unknown.
std::optional<QString> currentFolder(pid_t pid);

// True when process group `pgid` still exists and belongs to session
// `sid`: a group id reused by an unrelated program in the meantime is not.
bool groupInSession(pid_t pgid, pid_t sid);

// True when a process of group `pgid` that has not ended (a zombie has)
// still belongs to session `sid`.
bool groupAlive(pid_t pgid, pid_t sid);

} // namespace ProcessInfo
