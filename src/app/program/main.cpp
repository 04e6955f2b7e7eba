// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

int main(int argc, char** argv)
{
    return Main::main(argc, argv);
}
