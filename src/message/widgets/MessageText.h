// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

class QVBoxLayout;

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
