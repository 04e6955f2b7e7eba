// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QtGlobal>

// Data-parallel loops that block their caller until every part is done.
//
// The caller works on the loop itself; helpers come from a thread pool of
// the loop's own, never from the global pool (a loop started from a task of
// the global pool, a rescan say, would otherwise wait for threads it
// occupies itself). A helper that cannot be had (the pool is busy, or no
// thread could be started) leaves its share to the others, so a loop always
// ends, at worst with the caller doing all the work.
namespace Parallel {

// Calls body(i) for every i in [0, n), each exactly once, on at most
// `threads` threads counting the caller (0: as many as the machine has
// cores).
void forEach(qsizetype n, const std::function<void(qsizetype i)>& body, int threads = 0);

} // namespace Parallel
