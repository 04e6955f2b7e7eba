// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QThreadPool;

// The threads on which previews read and parse their files. A pool of its
// own, so that a preview never waits behind a long scan on the global pool;
// each task is one bounded read and parse.
namespace PreviewPool {

QThreadPool& shared();

} // namespace PreviewPool
