// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/WindowRules.h"

int WindowRules::nextNumber(const QList<int>& used)
{
    int n = 1;
    while (used.contains(n))
        ++n;
    return n;
}
