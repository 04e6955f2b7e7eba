// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include <QTextBrowser>

#include "message/AttributedText.h"

class QTextCharFormat;
class QTextCursor;

// A read-only text view as tall as its text at the width it is given, with
// no scroll bars of its own; its document is always built run by run from
// AttributedText, never from HTML or Markdown. Views that lay out more than
// one text (a section of a Markdown document) fill the document themselves
// through `fill` and keep the measuring.
class FittedTextView : public QTextBrowser
{
    Q_OBJECT

public:
    explicit FittedTextView(QWidget* parent = nullptr);

    // Lays `text` out: every run becomes a character format, palette colour
    // names resolved for the current palette and links carried as anchors.
    void setAttributedText(const AttributedText& text);
    const AttributedText& attributedText() const { return m_text; }
    // Inserts `text` at `cursor` the same way: the gaps between runs in
    // `plain`, each run in `plain` with its styles, palette colour and link.
    static void insert(QTextCursor& cursor, const AttributedText& text, const QTextCharFormat& plain,
                       const QPalette& palette);

    // Lines never wrap; the view is as wide as its longest line.
    void setNoWrap(bool noWrap);

    bool hasHeightForWidth() const override { return !m_noWrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Builds the document again (its font is the view's), in one edit block;
    // called for every new text and every palette or font change.
    void rebuild();
    // Writes the text at `cursor`, colours taken from `palette`: by default
    // the attributed text in the palette's text colour.
    virtual void fill(QTextCursor& cursor, const QPalette& palette);

    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // As tall as its text, it never scrolls itself: the wheel goes on to
    // the view that holds it.
    void wheelEvent(QWheelEvent* event) override;

private:
    // The width the text shows at: the view's own once it was given one,
    // else its parent's.
    int shownWidth() const;

    AttributedText m_text;
    bool m_noWrap = false;
    // The heights the text was measured at for the last few widths asked
    // (a layout asks for several), the latest first; cleared with the text.
    struct Measure
    {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Measure, 4> m_measures;
};
