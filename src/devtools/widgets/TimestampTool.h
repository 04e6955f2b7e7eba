// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// Declares a panel with two separate conversions, each made of an input, its result rows and a
// private slot that refreshes them. The accessors hand out the panel's own child widgets, which
// live as long as their Qt parents, so callers must not delete them.
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class ToneLabel;
class ValueRowView;

// Unix time to date and back, in two independent sections.
class TimestampTool : public QWidget
{
    Q_OBJECT

public:
    explicit TimestampTool(QWidget* parent = nullptr);

    QLineEdit* unixField() const { return m_unix; }
    ToneLabel* notANumber() const { return m_notANumber; }
    ValueRowView* localRow() const { return m_local; }
    ValueRowView* isoRow() const { return m_iso; }
    ValueRowView* relativeRow() const { return m_relative; }
    QPushButton* nowButton() const { return m_now; }
    QDateTimeEdit* datePicker() const { return m_date; }
    ValueRowView* secondsRow() const { return m_seconds; }
    ValueRowView* millisecondsRow() const { return m_milliseconds; }

private:
    // Needs the Unix field, the message and the three upper rows to exist already.
    void showParsed();
    void showDate();

    // These pointers have no initial value here; the constructor sets them before it calls either
    // slot.
    QLineEdit* m_unix;
    ToneLabel* m_notANumber;
    ValueRowView* m_local;
    ValueRowView* m_iso;
    ValueRowView* m_relative;
    QPushButton* m_now;
    QDateTimeEdit* m_date;
    ValueRowView* m_seconds;
    ValueRowView* m_milliseconds;
};
