// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>

#include "launch/NewSessionForm.h"

class DefaultModelLoad;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class SmartSetup;
class Store;
class WindowModel;

// The window-modal sheet that starts a new session in a window: name,
// folder, mode and, in the normal mode, tool and model. Every rule comes
// from NewSessionForm; this only shows it and hands the request to the
// store. Shown with open(); closing it in any way clears the window
// model's showNewSession.
class NewSessionSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewSessionSheet)

public:
    NewSessionSheet(Store& store, WindowModel* model, QWidget* parent = nullptr);
    ~NewSessionSheet() override;

    const NewSessionForm& form() const { return m_form; }

    // The parts tests and screen readers reach.
    QLineEdit* nameField() const { return m_name; }
    QLabel* folderLabel() const { return m_folder; }
    QToolButton* chooseButton() const { return m_choose; }
    QToolButton* defaultFolderButton() const { return m_resetFolder; }
    QLabel* hintLabel() const { return m_hintText; }
    QButtonGroup* modeGroup() const { return m_modes; }
    QRadioButton* claudeChoice() const { return m_claude; }
    QRadioButton* codexChoice() const { return m_codex; }
    QComboBox* modelPicker() const { return m_model; }
    QLabel* problemLabel() const { return m_problemText; }
    QLabel* terminalsLabel() const { return m_fullText; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Where the smart modes' engine rows go (their own view, not built here).
    QWidget* smartSetupSlot() const { return m_smartSlot; }
    SmartSetup* smartSetup() const { return m_smartSetup; }

    // "Cambiar…": the folder panel, then the form's choice.
    void chooseFolder();
    // "Crear y abrir".
    void create();

protected:
    void changeEvent(QEvent* event) override;

private:
    void tintSymbols();
    void useHandedFolder();
    void refresh();
    void rebuildModels();
    int terminalsInWindow() const;

    Store& m_store;
    QPointer<WindowModel> m_window;
    NewSessionForm m_form;
    DefaultModelLoad* m_defaults;

    QLineEdit* m_name;
    QLabel* m_folder;
    QToolButton* m_choose;
    QToolButton* m_resetFolder;
    QWidget* m_hint;
    QLabel* m_hintIcon;
    QLabel* m_hintText;
    QButtonGroup* m_modes = nullptr;
    QLabel* m_modeDescription;
    QWidget* m_smartSlot;
    SmartSetup* m_smartSetup;
    QWidget* m_normalRows;
    QRadioButton* m_claude;
    QRadioButton* m_codex;
    QLabel* m_claudeMissing;
    QLabel* m_codexMissing;
    QComboBox* m_model;
    QWidget* m_problem;
    QLabel* m_problemText;
    QWidget* m_full;
    QLabel* m_fullText;
    QPushButton* m_cancel;
    QPushButton* m_create;
    QString m_folderPath; // the full text the folder row elides
    bool m_rebuilding = false;
};
