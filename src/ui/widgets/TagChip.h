// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QWidget>

class QPainter;
class QToolButton;

// A tag on a capsule in the accent colour at 18 % opacity, the text in the
// accent colour; with a remove action it also carries an "xmark" button.
// Lists paint chips straight into their rows (TagChip::paint).
class TagChip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TagChip)

public:
    explicit TagChip(const QString& text, std::function<void()> onRemove = {}, QWidget* parent = nullptr);
    ~TagChip() override;

    QString text() const { return m_text; }
    // The remove button (reachable with the keyboard), null without a remove
    // action.
    QToolButton* removeButton() const { return m_remove; }

    static QFont chipFont(const QFont& base);
    static QSize size(const QString& text, const QFont& base);
    // The chip without a remove action at `at`; the rectangle it took.
    static QRect paint(QPainter& painter, const QPoint& at, const QString& text, const QFont& base,
                       const QColor& accent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect removeRect() const;

    QString m_text;
    std::function<void()> m_onRemove;
    QToolButton* m_remove = nullptr;
};
