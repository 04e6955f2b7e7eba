// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/TimestampTool.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/Timestamp.h"
#include "devtools/widgets/FormGroup.h"
#include "devtools/widgets/ToneLabel.h"
#include "devtools/widgets/ValueRowView.h"
#include "ui/widgets/TypeScale.h"

namespace {

// Converts a Unix time to dates in the upper section and a date to Unix times in the lower one.
// Each section has one input whose change signal runs its own slot, showParsed or showDate, and
// the two share no values. The constructor builds the widgets, connects the signals and then calls
// both slots once, since the starting values were set before anything was listening.
ToneLabel* sectionHeader(const QString& text, QWidget* parent)
{
    auto* label = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(QFont::Bold), {}, parent);
    label->setText(text);
    return label;
}

// Wraps the content in a row widget with margins. Adding it to the layout makes that row its
// parent, whatever parent it had before, and showParsed relies on this to hide the whole row.
QWidget* padded(QWidget* content, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(content, 1);
    return row;
}

} // namespace

TimestampTool::TimestampTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    column->addWidget(sectionHeader(tr_("Unix → fecha"), this));
    auto* toDate = new FormGroup(this);
    // The field starts with the current time, so the section opens with a result instead of the
    // message.
    m_unix = new QLineEdit(Timestamp::nowText(), toDate);
    m_unix->setPlaceholderText(tr_("Segundos o milisegundos"));
    m_unix->setAccessibleName(tr_("Segundos o milisegundos"));
    m_unix->setFont(TypeScale::monoBody());
    toDate->addRow(padded(m_unix, toDate));
    m_notANumber = new ToneLabel(ToolLook::Tone::secondary, TypeScale::body(), {}, toDate);
    m_notANumber->setText(Timestamp::notANumberText());
    toDate->addRow(padded(m_notANumber, toDate));
    m_local = new ValueRowView(tr_("Hora local"), TypeScale::monoBody(), 2, toDate);
    m_iso = new ValueRowView(tr_("UTC (ISO 8601)"), TypeScale::monoBody(), 1, toDate);
    m_relative = new ValueRowView(tr_("Relativo"), TypeScale::monoBody(), 1, toDate);
    toDate->addRow(m_local);
    toDate->addRow(m_iso);
    toDate->addRow(m_relative);
    m_now = new QPushButton(tr_("Ahora"), toDate);
    m_now->setAccessibleName(tr_("Ahora"));
    auto* nowRow = new QWidget(toDate);
    auto* nowLayout = new QHBoxLayout(nowRow);
    nowLayout->setContentsMargins(12, 6, 12, 6);
    nowLayout->addWidget(m_now);
    nowLayout->addStretch(1);
    toDate->addRow(nowRow);
    column->addWidget(toDate);
    column->addSpacing(12);

    column->addWidget(sectionHeader(tr_("Fecha → Unix"), this));
    auto* toUnix = new FormGroup(this);
    m_date = new QDateTimeEdit(QDateTime::currentDateTime(), toUnix);
    m_date->setCalendarPopup(true);
    // The date part follows the default locale's short format, while the time is shown as 24-hour
    // hours and minutes.
    m_date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm"));
    toUnix->addLabelled(tr_("Fecha"), m_date);
    m_seconds = new ValueRowView(tr_("Segundos"), TypeScale::monoBody(), 1, toUnix);
    m_milliseconds = new ValueRowView(tr_("Milisegundos"), TypeScale::monoBody(), 1, toUnix);
    toUnix->addRow(m_seconds);
    toUnix->addRow(m_milliseconds);
    column->addWidget(toUnix);
    column->addStretch(1);

    connect(m_unix, &QLineEdit::textChanged, this, &TimestampTool::showParsed);
    // Setting the text emits textChanged when it differs, so showParsed runs through the
    // connection above and needs no call here.
    connect(m_now, &QPushButton::clicked, this, [this] { m_unix->setText(Timestamp::nowText()); });
    connect(m_date, &QDateTimeEdit::dateTimeChanged, this, &TimestampTool::showDate);
    // Both slots read widgets made above, so these calls have to come after the whole form is
    // built.
    showParsed();
    showDate();
}

// Reads the field again on each change and shows either the message or the three value rows, never
// both. With no parsed number it returns early, and the hidden rows keep their former values until
// the next valid input.
void TimestampTool::showParsed()
{
    const std::optional<double> seconds = Timestamp::parse(m_unix->text());
    // The parent is the row made by padded; hiding it rather than the label takes its margins away
    // too, so no empty strip stays behind.
    m_notANumber->parentWidget()->setVisible(!seconds);
    m_local->setVisible(seconds.has_value());
    m_iso->setVisible(seconds.has_value());
    m_relative->setVisible(seconds.has_value());
    if (!seconds)
        return;
    // The present moment is passed in seconds with its fraction, as the parsed value is a double
    // in seconds: 1500 ms becomes 1.5. Dividing by a whole 1000 would drop the fraction.
    const TimestampRows rows = Timestamp::rows(*seconds, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    m_local->setValue(rows.local);
    m_iso->setValue(rows.iso);
    m_relative->setValue(rows.relative);
}

// Takes the date once and derives both numbers from that same copy, so seconds and milliseconds
// describe one moment.
void TimestampTool::showDate()
{
    const QDateTime date = m_date->dateTime();
    m_seconds->setValue(QString::number(Timestamp::unixSeconds(date)));
    m_milliseconds->setValue(QString::number(Timestamp::unixMilliseconds(date)));
}
