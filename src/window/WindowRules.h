// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

// Numbering of the application's windows.
namespace WindowRules {

// The smallest integer >= 1 not in `used`; 1 for an empty list. A number
// freed by a closed window is given again.
int nextNumber(const QList<int>& used);

} // namespace WindowRules
