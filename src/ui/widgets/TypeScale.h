// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The type scale every view sets its text in: the system font (or the
// monospaced one) at a named size, in device-independent pixels. A view
// names a style instead of a size, so the titles of the sheet, the vault,
// the preview and the session detail are one title. The few sizes off the
// scale (a large figure, a badge letter) are Theme::systemFont calls of
// their own.
namespace TypeScale {

QFont title1(QFont::Weight weight = QFont::Bold);       // 22, the first heading of a document
QFont title2(QFont::Weight weight = QFont::Bold);       // 17, the title of a screen, sheet or session
QFont title3(QFont::Weight weight = QFont::DemiBold);   // 15
QFont headline(QFont::Weight weight = QFont::DemiBold); // 13, semibold
QFont body(QFont::Weight weight = QFont::Normal);       // 13
QFont callout(QFont::Weight weight = QFont::Normal);    // 12
QFont caption(QFont::Weight weight = QFont::Normal);    // 11, small secondary lines
QFont caption2(QFont::Weight weight = QFont::Normal);   // 10
QFont caption3(QFont::Weight weight = QFont::Normal);   // 9

// The monospaced family at the sizes of body, callout and caption.
QFont monoBody(QFont::Weight weight = QFont::Normal);    // 13
QFont monoCallout(QFont::Weight weight = QFont::Normal); // 12
QFont monoCaption(QFont::Weight weight = QFont::Normal); // 11

} // namespace TypeScale
