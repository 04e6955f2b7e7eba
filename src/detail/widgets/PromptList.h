// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>

// The prompts of a session, one row each: its position counted from 1 and
// its text. The list holds the session's own strings; nothing is built per
// row until the row is measured or painted.
class PromptListModel final : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { NumberRole = Qt::UserRole + 1 };

    explicit PromptListModel(QObject* parent = nullptr);

    void setPrompts(const QStringList& prompts);
    const QStringList& prompts() const { return m_prompts; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList m_prompts;
};

// The list under "Lo que pediste en esta sesión": every row shown at its
// full height (at most six lines of text), so the list grows with its rows
// and the page around it scrolls. A row's height is first estimated from
// its letters; the first time the row is painted at a width its text is
// laid out, the height kept for that width, and the list laid out again
// when the estimate was off. Only the rows in view are ever laid out or
// painted. Ctrl+C and the context menu copy the chosen prompt.
class PromptListView final : public QListView
{
    Q_OBJECT

public:
    // At most this many lines of a prompt are shown.
    static constexpr int maxLines = 6;

    explicit PromptListView(QWidget* parent = nullptr);

    PromptListModel* promptModel() const { return m_model; }
    void setPrompts(const QStringList& prompts);

    // The height `row` takes in a list `width` wide, including the gap under
    // it: as laid out when the row was painted at that width, else the
    // estimate.
    int rowHeight(int row, int width) const;
    // The lines of the prompt's text laid out for a list `width` wide: at
    // most maxLines, the last one ending in "…" when the text goes on. The
    // row's height at that width is kept from then on.
    QStringList shownLines(int row, int width) const;
    // Where the text column starts (after the numbers).
    int textLeft() const;
    const QFont& textFont() const { return m_textFont; }
    const QFont& numberFont() const { return m_numberFont; }
    // How many times a row's text has been laid out (for tests).
    int measuredRows() const { return m_measured; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Sends `text` to the clipboard (replaced in tests).
    std::function<void(const QString& text)> copyText;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid
    {
        int lines = 0;
        bool cut = false;
    };
    // The lengths of a prompt's first source lines, which the estimate
    // works from.
    struct Shape
    {
        bool known = false;
        quint8 count = 0;
        std::array<quint16, 6> lengths{};
    };
    Laid layOut(int row, int width, QStringList* lines) const;
    // The font figures the heights are worked out from, taken once per
    // font: the scroll area around asks the list's height for many widths.
    struct Figures
    {
        int averageChar = 0;
        int textLine = 0;
        int numberLine = 0;
    };
    const Figures& figures() const;
    int estimatedLines(int row, int textWidth) const;
    int heightOf(int lines) const;
    void forgetHeights();
    void relayoutSoon() const;
    void copyCurrent();

    PromptListModel* m_model;
    QFont m_textFont;
    QFont m_numberFont;
    mutable int m_numberWidth = -1;
    mutable std::optional<Figures> m_figures;
    mutable QList<Shape> m_shapes;
    // Laid-out line counts (-1: not yet) for the text width m_laidWidth.
    mutable QList<qint8> m_laid;
    mutable int m_laidWidth = -1;
    mutable bool m_relayoutQueued = false;
    mutable int m_measured = 0;
};

class PromptDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit PromptDelegate(PromptListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    PromptListView* m_view;
};
