// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "smart/SmartRecords.h"

class BadgeView;
class QHBoxLayout;
class QLabel;

// The small label of an engine: the tool's compact badge and the model's
// display name (for the tool's own model, the name of its current model,
// or "modelo actual"), the names coming from EngineNames::shared().
class EngineLabel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineLabel)

public:
    explicit EngineLabel(const Engine& engine, QWidget* parent = nullptr);
    ~EngineLabel() override;

    const Engine& engine() const { return m_engine; }
    void setEngine(const Engine& engine);
    QString modelText() const;

private:
    void refreshName();

    Engine m_engine;
    QHBoxLayout* m_row;
    BadgeView* m_badge = nullptr;
    QLabel* m_name;
};
