// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/ErrorLine.h"
#include "ui/widgets/TypeScale.h"

// Shows or hides itself by whether setMessage gets a value: nullopt clears and hides it, while an
// empty string still shows it.
ErrorLine::ErrorLine(QWidget* parent)
    : ToneLabel(ToolLook::Tone::failure, TypeScale::caption(), QStringLiteral("exclamationmark.triangle.fill"), parent)
{
    setVisible(false);
}

void ErrorLine::setMessage(const std::optional<QString>& text)
{
    m_message = text;
    setText(text.value_or(QString()));
    setVisible(text.has_value());
}
