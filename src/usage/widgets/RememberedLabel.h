// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// The usage sheet's label. Its size hints are QLabel's own, each worked out
// once for the same text, font and settings while the program runs: the
// sheet is made again at every opening, and each hint lays its text out
// anew. Its paints of a plain text are remembered too: where a paint of the
// whole label goes straight into the window's image, the pixels it left
// there are kept with everything QLabel's paint reads and the pixels that
// lay under it, and a paint of any such label with all of them the same
// copies those pixels back instead of laying the text out and drawing it.
class RememberedLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
