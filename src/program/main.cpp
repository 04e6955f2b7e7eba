// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include "base/Pools.h"

namespace {

// How long quitting waits for each pool's tasks (programs asked to end,
// sockets being closed) before the process ends regardless.
constexpr int drainMs = 3000;

} // namespace

int main(int argc, char** argv)
{
    const int status = Main::main(argc, argv);
    Pools::drainAll(drainMs);
    return status;
}
