// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class SymbolButton;

// One labelled value of a converter tool: the value as selectable plain text
// (wrapping anywhere, at most `maxLines` lines) and a borderless copy button
// that puts the value, exactly as shown, on the clipboard as plain text.
class ValueRowView : public QWidget
{
    Q_OBJECT

public:
    ValueRowView(const QString& label, const QFont& valueFont, int maxLines = 2, QWidget* parent = nullptr);

    QString label() const { return m_labelText; }
    QString value() const { return m_value; }
    void setValue(const QString& value);

    SymbolButton* copyButton() const { return m_copy; }
    QPlainTextEdit* valueView() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeight();

    QString m_labelText;
    QString m_value;
    int m_maxLines;
    QLabel* m_label;
    QPlainTextEdit* m_view;
    SymbolButton* m_copy;
};
