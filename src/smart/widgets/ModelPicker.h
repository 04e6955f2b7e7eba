// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QComboBox>

#include "catalogue/SessionInfo.h"

// The choice of one model for one tool in the smart modes' setup: the
// tool's default entry (value ""), the tool's models, "Más modelos" when
// there are further ones. Only a pick by the user writes the model; an id
// the catalogue no longer holds is shown as its own entry and kept.
class ModelPicker final : public QComboBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModelPicker)

public:
    explicit ModelPicker(const QString& title, QWidget* parent = nullptr);
    ~ModelPicker() override;

    // What the user's pick writes.
    void onPick(std::function<void(const QString& model)> pick) { m_pick = std::move(pick); }
    // Shows the entries of `source` with `model` chosen; writes nothing.
    void showModels(Source source, const QString& model);
    // The values of the choosable entries, in order (tests).
    QStringList values() const;
    QString currentValue() const;

private:
    void rebuild();

    std::function<void(const QString&)> m_pick;
    Source m_source = Source::claude;
    QString m_model;
    bool m_built = false;
};
