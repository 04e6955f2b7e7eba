// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QUuid>

#include "vault/VaultItem.h"

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The sheet in which one element is created or changed, on a working copy:
// "Nombre", one input per field (masked while secret and not shown, with
// the generator for logins and credentials), "Añadir campo" and "Añadir
// campo secreto", the notes, and for logins and credentials the agent
// toggle. "Guardar" (Return) hands the element to `save`, off while the
// title is blank; "Cancelar" (Escape) calls `cancel`. Whether the sheet
// closes after a save is the host's decision.
class VaultEditor final : public QDialog
{
    Q_OBJECT

public:
    VaultEditor(const VaultItem& item, std::function<void(const VaultItem&)> save, std::function<void()> cancel,
                QWidget* parent = nullptr);

    // The working copy as the inputs hold it now.
    const VaultItem& working() const { return m_item; }
    // Spaces and tabs taken off both ends of the title.
    static QString trimmedTitle(const QString& title);

    QLineEdit* titleField() const { return m_title; }
    QLineEdit* input(const QUuid& field) const { return m_inputs.value(field); }
    QToolButton* revealButton(const QUuid& field) const { return m_reveals.value(field); }
    QToolButton* generateButton(const QUuid& field) const { return m_generators.value(field); }
    QPushButton* addFieldButton() const { return m_addField; }
    QPushButton* addSecretButton() const { return m_addSecret; }
    QPlainTextEdit* notesField() const { return m_notes; }
    QCheckBox* agentToggle() const { return m_agent; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    void generate(const QUuid& field);
    void toggleShown(const QUuid& field);

public Q_SLOTS:
    void reject() override;

private:
    void addRow(const VaultField& field);
    void addField(bool secret);
    void refreshInput(const QUuid& field);
    void refreshSave();
    void doSave();
    VaultField* field(const QUuid& id);

    VaultItem m_item;
    std::function<void(const VaultItem&)> m_onSave;
    std::function<void()> m_onCancel;
    QSet<QUuid> m_shown;

    QFormLayout* m_form = nullptr;
    int m_addRowIndex = 0;
    QLineEdit* m_title = nullptr;
    QHash<QUuid, QLineEdit*> m_inputs;
    QHash<QUuid, QToolButton*> m_reveals;
    QHash<QUuid, QToolButton*> m_generators;
    QPushButton* m_addField = nullptr;
    QPushButton* m_addSecret = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QCheckBox* m_agent = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};
