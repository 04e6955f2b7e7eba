// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class GuideTextView;
class LineNumberRuler;
class MinimapView;

// The editor's views side by side: gutter, text view, minimap. It lays them
// out, applies the wrap mode and tells the side views when to redraw.
class EditorContainer : public QWidget
{
    Q_OBJECT

public:
    explicit EditorContainer(QWidget* parent = nullptr);

    GuideTextView* textView() const { return m_textView; }
    LineNumberRuler* ruler() const { return m_ruler; }
    MinimapView* minimap() const { return m_minimap; }

    qreal minimapWidth() const { return m_minimapWidth; }
    // The columns of the minimap once laid out (none while it is hidden).
    int minimapColumns() const;
    bool showMinimap() const { return m_showMinimap; }
    void setShowMinimap(bool show);
    bool wrap() const { return m_wrap; }
    void setWrap(bool wrap);

    // Places the three views.
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void scrolled();
    void appearanceChanged();

    GuideTextView* m_textView;
    LineNumberRuler* m_ruler;
    MinimapView* m_minimap;
    qreal m_minimapWidth = 96;
    bool m_showMinimap = true;
    bool m_wrap = false;
};
