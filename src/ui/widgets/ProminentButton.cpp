// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/ProminentButton.h"

#include "ui/widgets/BlueButtonStyle.h"

// Builds the blue push button; this constructor hands a null icon to the other one, so the set-up
// lives in one place.
ProminentButton::ProminentButton(const QString& text, QWidget* parent) : ProminentButton(QIcon(), text, parent) {}

ProminentButton::ProminentButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent)
{
    setCursor(Qt::PointingHandCursor);
    // The mnemonic mark is dropped from the spoken name: "&Save" is read as "Save".
    setAccessibleName(QString(text).remove(QLatin1Char('&')));
    BlueButtonStyle::apply(this);
}
