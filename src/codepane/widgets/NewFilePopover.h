// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class CodeWorkspaceModel;
class QLineEdit;
class QPushButton;

// The new-file popover of the tab strip: a name field and "Crear", bound
// to the workspace's showNewFile and newFileName. Return creates whatever
// the field holds; a failed creation leaves it open with the reason in the
// status message.
class NewFilePopover final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewFilePopover)

public:
    explicit NewFilePopover(CodeWorkspaceModel& model, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }

    void sync();
    void create();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    CodeWorkspaceModel& m_model;
    QLineEdit* m_name = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
};
