// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// The find bar under a plain text view: the searched text, the count of
// matches, previous and next, and a close button. Return finds the next
// match, Shift+Return the previous one, Escape closes the bar.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(QPlainTextEdit* view, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* countLabel() const { return m_count; }

    // Shows the bar with the view's selection (or the last search) selected.
    void open();
    void close();
    // Moves the view's selection to the next or previous match, round the
    // end; returns whether there was one.
    bool findNext();
    bool findPrevious();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool find(bool backward);
    void updateCount();

    QPlainTextEdit* m_view = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_close = nullptr;
};

// The plain view of a text file: read-only but selectable, monospaced 12,
// 10 points of inset, lines wrapped at the view's width, never rich text
// and no link detection. Ctrl+F opens its find bar. setText replaces the
// text only when it differs, so selection and scroll position survive.
class PlainText : public QWidget
{
    Q_OBJECT

public:
    explicit PlainText(const QString& text = QString(), QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    QPlainTextEdit* view() const { return m_view; }
    FindBar* findBar() const { return m_find; }

private:
    QString m_text;
    QPlainTextEdit* m_view = nullptr;
    FindBar* m_find = nullptr;
};
