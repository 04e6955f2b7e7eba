// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QThreadPool;

// The program's named thread pools, made here and nowhere else, so that no
// thread is ever left running unseen: quitting drains them all (drainAll).
// A task that waits on something outside the program (a child process, a
// socket, the keyring) runs on one of these, never on a detached thread and
// never on Qt's global pool, which the rescans and loads keep busy.
namespace Pools {

// Tasks that run an outside program and wait for it (smart-mode turns,
// agent runs): as many threads as there are such programs.
QThreadPool& children();
// Connections of the local sockets: the agent server's accept loop and the
// requests it serves, the self-test's client.
QThreadPool& sockets();
// Project versions after smart-mode turns: one thread, at a lower priority,
// so one version never finds the repository locked by the previous one.
QThreadPool& versions();
// Short waits that would block the caller otherwise (a delayed kill when no
// event loop runs).
QThreadPool& waits();
// What the GUI thread lets go of: large lists whose last copies it held
// (thousands of records) are freed here, one at a time, so freeing them
// never holds up a frame.
QThreadPool& releases();
// Work made ahead of its first use, so that the first use finds it done
// (the search's lower-case table): one thread.
QThreadPool& ahead();
// Parts of one paint drawn at once (the terminal's bands of rows): a few
// threads that stay, each keeping what it prepared for the next paint.
QThreadPool& paints();

// Runs `task` on `pool`, queued behind the pool's other tasks when all its
// threads are busy.
void start(QThreadPool& pool, std::function<void()> task);

// Hands `value` to the releases pool, where it is destroyed.
template <typename T>
void release(T value)
{
    start(releases(), [held = std::move(value)] {});
}

// Waits, at most `timeoutMs` for each, until every task of every pool has
// ended; true when they all did. Called when the program quits, after the
// outside programs were asked to end.
bool drainAll(int timeoutMs);

} // namespace Pools
