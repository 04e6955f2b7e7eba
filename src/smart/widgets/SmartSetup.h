// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QWidget>

#include "smart/SmartSetupRules.h"
#include "smart/widgets/SmartLook.h"

class BadgeView;
class ModelPicker;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QRadioButton;

// The smart modes' part of the new-session sheet: the tool choice (both
// routes on one tool in ahorro; complex on one, simple on the other in
// mixto), both model choices and the missing-tool warning. The sheet owns
// the two engines; this reads them through `get` and writes a choice
// through `set` (complex first), then emits changed().
class SmartSetup final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartSetup)

public:
    struct Binding
    {
        std::function<SmartSetupRules::Engines()> get;
        std::function<void(const SmartSetupRules::Engines&)> set;
    };

    explicit SmartSetup(Binding binding, QWidget* parent = nullptr);
    ~SmartSetup() override;

    // Shows `mode` with the sheet's engines and the tools found.
    void setMode(SmartMode mode, const SmartSetupRules::Installed& installed);
    // Redraws from the engines.
    void sync();

    // The parts tests and screen readers reach.
    QLabel* toolTitle() const { return m_toolTitle; }
    QRadioButton* claudeChoice() const { return m_claude; }
    QRadioButton* openaiChoice() const { return m_openai; }
    QWidget* simpleToolRow() const { return m_simpleRow; }
    Family simpleFamilyShown() const { return m_simpleFamily; }
    QWidget* note() const { return m_note; }
    ModelPicker* complexPicker() const { return m_complexPicker; }
    ModelPicker* simplePicker() const { return m_simplePicker; }
    QWidget* warning() const { return m_warning; }

Q_SIGNALS:
    void changed();

private:
    void chooseTool(Source source);
    void pickModel(bool complex, const QString& model);

    Binding m_binding;
    SmartMode m_mode = SmartMode::ahorro;
    SmartSetupRules::Installed m_installed;
    QGridLayout* m_form;
    QLabel* m_toolTitle;
    QButtonGroup* m_tools;
    QRadioButton* m_claude;
    QRadioButton* m_openai;
    QWidget* m_simpleRow;
    QLabel* m_simpleTitle;
    BadgeView* m_simpleBadge = nullptr;
    Family m_simpleFamily = Family::claude;
    TintLabel* m_note;
    QLabel* m_complexTitle;
    QLabel* m_simplePickerTitle;
    ModelPicker* m_complexPicker;
    ModelPicker* m_simplePicker;
    TintLabel* m_warning;
};
