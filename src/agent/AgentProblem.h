// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One user-facing refusal of an agent request; sent back as the reply's
// error text.
struct AgentProblem
{
    QString message;

    friend bool operator==(const AgentProblem&, const AgentProblem&) = default;
};
