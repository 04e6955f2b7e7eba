// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include <QList>
#include <QString>
#include <QTextBrowser>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>

#include "message/AttributedText.h"

class CodeBlock;
class QTextCharFormat;
class QTextCursor;
class QVBoxLayout;

// A read-only text view as tall as its text at the width it is given, with
// no scroll bars of its own; its document is always built run by run from
// AttributedText, never from HTML or Markdown.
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
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // As tall as its text, it never scrolls itself: the wheel goes on to
    // the view that holds the message.
    void wheelEvent(QWheelEvent* event) override;

private:
    void rebuild();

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

// The view of one message: its prose blocks as selectable text with their
// inline styles and safe links, its fenced code blocks as CodeBlock views,
// 8 pixels apart, in text order.
class MessageText : public QWidget
{
    Q_OBJECT

public:
    explicit MessageText(const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // Shows `text`; prose views already there are filled again rather than
    // made anew, so a recycled message view costs little.
    void setText(const QString& text);

    // Code blocks drawn line by line (CodeLinesView, coloured on first paint
    // through the shared cache) instead of as CodeBlock; takes effect at the
    // next setText.
    void setCodeLines(bool lines) { m_codeLines = lines; }

    // The block views in text order (a FittedTextView for prose, a
    // CodeBlock for code).
    QList<QWidget*> blockViews() const { return m_blocks; }

    // What a click on a link does: the address is checked again and opened
    // by the desktop only when its scheme is allowed. Returns whether it was
    // handed on.
    static bool openLink(const QUrl& url);

private:
    QString m_text;
    QVBoxLayout* m_layout = nullptr;
    QList<QWidget*> m_blocks;
    bool m_codeLines = false;
};
