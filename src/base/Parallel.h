// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QtGlobal>

// Data-parallel loops that block their caller until every part is done.
//
// They run on a thread pool of their own, never on the global pool: a loop
// started from a task of the global pool (a rescan, say) would otherwise
// wait for pool threads that it occupies itself, which never come on a
// machine with one or two cores. Called from one of this pool's own threads,
// a loop runs serially.
namespace Parallel {

// Calls body(i) for every i in [0, n).
void forEach(qsizetype n, const std::function<void(qsizetype i)>& body);

} // namespace Parallel
