// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>

// The raster image files the image viewer shows. The same set decides, for
// the preview window and the code workspace alike, which files count as
// images.
namespace ImageFile {

// Lower-case extensions without the dot; built once, on first use.
const QSet<QString>& extensions();

} // namespace ImageFile
