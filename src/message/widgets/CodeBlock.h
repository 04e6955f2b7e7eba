// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

#include "message/CodeBlockText.h"

class FittedTextView;
class QLabel;
class QScrollArea;
class QToolButton;

// The framed view of one fenced code block: a header with the block's tag
// and "Copiar", the numbered lines (at most `maxLines`, coloured, never
// wrapped, scrolling sideways) and the note on the lines left out.
class CodeBlock : public QFrame
{
    Q_OBJECT

public:
    CodeBlock(const QString& code, const QString& language, int maxLines = CodeBlockText::defaultMaxLines,
              QWidget* parent = nullptr);

    const CodeBlockText& block() const { return m_block; }

    QLabel* titleLabel() const { return m_title; }
    QToolButton* copyButton() const { return m_copy; }
    FittedTextView* gutterView() const { return m_gutter; }
    FittedTextView* codeView() const { return m_code; }
    QScrollArea* codeArea() const { return m_area; }
    // Null when every line is shown.
    QLabel* noteLabel() const { return m_note; }

    // Puts the whole code, hidden lines included, on the clipboard.
    void copyCode() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColours();
    void fitArea();

    CodeBlockText m_block;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_copy = nullptr;
    QScrollArea* m_area = nullptr;
    FittedTextView* m_gutter = nullptr;
    FittedTextView* m_code = nullptr;
    QLabel* m_note = nullptr;
};
