// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CliModes.h"

#include <csignal>

#include "agent/VaultCLI.h"

int CliModes::vault(const QStringList& words, QTextStream& out, QTextStream& err)
{
    // The command writes its texts straight to the descriptors, whole and in
    // order; nothing may be left in the streams before it.
    out.flush();
    err.flush();
    // A reader that went away (an agent piping the output into head) must
    // not kill the command before it returns the program's status.
    std::signal(SIGPIPE, SIG_IGN);
    return VaultCLI::main(words);
}
