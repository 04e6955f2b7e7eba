// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QTextLayout>
#include <QWidget>

#include "catalogue/CompiledRegex.h"
#include "workspace/DiffRow.h"

// One row of a difference: a file header with the document symbol, a hunk
// header, an informational line, or a line with its two numbers, its sign
// and its text with the changed characters marked. The row text is plain
// text, shown as it stands; it can be selected with the pointer or with
// Ctrl+A and copied with Ctrl+C, the selection staying within the row.
class DiffRowView : public QWidget
{
    Q_OBJECT

public:
    // How a row is drawn.
    struct Look
    {
        QFont font;
        QColor text;       // colour of the row text
        QColor background; // transparent: none
        QMarginsF insets;
        bool symbol = false; // the "doc.text" symbol before the text
        bool cells = false;  // a line: numbers and sign before the text
        QString oldNumber;
        QString newNumber;
        QString sign;
        QColor numberColour;
        QColor signColour;
        QColor markColour; // behind the marked characters
    };

    static constexpr qreal numberWidth = 42;
    static constexpr qreal signWidth = 18;

    explicit DiffRowView(QWidget* parent = nullptr);

    static Look look(const DiffRow& row, const QPalette& palette);
    // The height of a row of this kind.
    static qreal rowHeight(DiffRow::Kind kind);
    // The marks in UTF-16 units of the shown text; a mark reaching beyond
    // the text's characters is left out.
    static QList<TextRange> markRanges(const DiffRow& row);
    // The x where the row text starts.
    static qreal textX(DiffRow::Kind kind);

    void setRow(const DiffRow& row);
    const DiffRow& row() const { return m_row; }

    QString selectedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayoutText();
    int cursorAt(const QPointF& point) const;
    QPointF textOrigin() const;

    DiffRow m_row;
    QString m_shown;
    QTextLayout m_layout;
    QList<TextRange> m_marks;
    int m_anchor = 0;
    int m_selStart = 0;
    int m_selEnd = 0;
};
