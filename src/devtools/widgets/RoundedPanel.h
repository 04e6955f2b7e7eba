// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// A panel with rounded corners: optionally filled with the faint row fill,
// outlined by a one-pixel separator line. With `clipContent`, the corners of
// what it holds are cut to the rounded outline by a thin band drawn over the
// content's edges.
class RoundedPanel : public QWidget
{
    Q_OBJECT

public:
    RoundedPanel(qreal radius, bool filled, bool clipContent, QWidget* parent = nullptr);

    qreal radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    class Outline;

    qreal m_radius;
    bool m_filled;
    Outline* m_outline = nullptr;
};
