// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

class GuideTextView;

// The gutter left of the editor: the numbers of the visible lines, the
// caret's line in a stronger colour.
class LineNumberRuler : public QWidget
{
    Q_OBJECT

public:
    explicit LineNumberRuler(GuideTextView* textView, QWidget* parent = nullptr);

    // 7 × max(digits of the line count, 3) + 22.
    static qreal thicknessFor(int lineCount);

    qreal ruleThickness() const { return m_ruleThickness; }

    // Recomputes the width from the line count; asks the container for
    // layout when it moved by more than half a unit.
    void updateThickness();

    QFont digitsFont() const { return m_digitsFont; }

signals:
    void thicknessChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A line number laid out once, drawn as often as it shows.
    struct Label
    {
        QStaticText text;
        qreal advance = 0;
    };
    const Label& label(int number);

    QPointer<GuideTextView> m_textView;
    QFont m_digitsFont;
    QHash<int, Label> m_labels;
    qreal m_ruleThickness = 42;
};
