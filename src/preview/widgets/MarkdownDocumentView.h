// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QScrollArea>

#include "message/widgets/FittedTextView.h"
#include "preview/MarkdownRow.h"

class QVBoxLayout;

// A run of consecutive prose rows of the rendered Markdown view, laid out in
// one selectable text view as tall as its rows at the width it is given.
// Inline Markdown comes from SafeMarkdown; a click on a link is checked
// again and opens only http, https and mailto addresses.
class MarkdownSectionView : public FittedTextView
{
    Q_OBJECT

public:
    explicit MarkdownSectionView(QList<MarkdownRow> rows, QWidget* parent = nullptr);

    const QList<MarkdownRow>& rows() const { return m_rows; }

protected:
    void fill(QTextCursor& cursor, const QPalette& palette) override;

private:
    QList<MarkdownRow> m_rows;
};

// The rendered view of a Markdown text: a column at most 760 wide, centred,
// 20 points of padding, 8 points between rows. Fenced code blocks are
// CodeBlock views of at most 600 lines; prose lines are rows after the rules
// of MarkdownDocument, gathered in sections of 40 rows. Sections are built
// only as the reader scrolls near them, so the first screen appears at once
// whatever the length of the text.
class MarkdownDocumentView : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int columnWidth = 760;
    static constexpr int sectionRows = 40;

    explicit MarkdownDocumentView(const QString& text = QString(), QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    // Every row of the text, and how many of them have a view so far.
    const QList<MarkdownRow>& rows() const { return m_rows; }
    int builtRows() const { return m_builtRows; }
    bool fullyBuilt() const { return m_next >= m_sections.size(); }
    // The section and code-block views built so far, in text order.
    QList<QWidget*> builtViews() const { return m_views; }
    // Builds every section that is not built yet.
    void buildAll();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Section
    {
        qsizetype first = 0;
        qsizetype count = 0;
        bool code = false;
    };

    void fill();
    void buildNext();
    int contentWidth() const;
    int viewHeight(QWidget* view, int width) const;

    QString m_text;
    QList<MarkdownRow> m_rows;
    QList<Section> m_sections;
    qsizetype m_next = 0;
    int m_builtRows = 0;
    QList<QWidget*> m_views;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_layout = nullptr;
    bool m_filling = false;
};
