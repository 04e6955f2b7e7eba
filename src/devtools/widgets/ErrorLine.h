// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include "devtools/widgets/ToneLabel.h"

// One short message in red with a warning symbol; hidden without a text.
class ErrorLine : public ToneLabel
{
    Q_OBJECT

public:
    explicit ErrorLine(QWidget* parent = nullptr);

    void setMessage(const std::optional<QString>& text);
    std::optional<QString> message() const { return m_message; }

private:
    std::optional<QString> m_message;
};
