// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

// The bundled line symbols, named as the views name them ("doc.text").
namespace Symbols {

// The symbol's icon; a null icon for a name that is not bundled.
QIcon icon(const QString& name);

} // namespace Symbols
