// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QTextStream;

// The screen-rendering mode "--render-ui <screen> <output> <appearance>":
// stages one named screen of the program with fixed demonstration data,
// lets it settle two seconds and writes it as a PNG. Needs a QApplication;
// prints "ok <output>" once the file is written, else one line on `err`.
// A name not among `screens()` (nor installed through RenderHooks) is said
// on `err` with the list of names, and the status is 2; else 0.
namespace RenderUI {
const QStringList& screens();
int run(const QString& screen, const QString& output, bool light, QTextStream& out, QTextStream& err);
} // namespace RenderUI

// "--render-ide <folder> <output>": the code workspace of any folder, always
// dark, optionally with a start file (`archivo=` in `args`) and the versions
// side clicked open.
namespace RenderIDE {
void run(const QString& folder, const QString& output, bool versions, const QStringList& args, QTextStream& out,
         QTextStream& err);
} // namespace RenderIDE

// "--render <output>": the toolbar mock-up painted at scale 2 without a
// window.
namespace RenderPreview {
void run(const QString& output, QTextStream& out, QTextStream& err);
// The mock-up's size in points.
QSize toolbarSize();
} // namespace RenderPreview
