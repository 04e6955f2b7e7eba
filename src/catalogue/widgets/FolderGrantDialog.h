// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include "catalogue/Access.h"

class QFileDialog;
class QLabel;

// Asks the user for a tool's data folder (".claude" or ".codex") and grants
// it for the rest of the run. A folder chooser limited to folders, with
// hidden folders shown, opened at the folder's usual place in the home
// folder, under a line that says why the folder is asked for. Nothing in
// this build opens it: the program is not sandboxed and never asks.
class FolderGrantDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderGrantDialog)

public:
    explicit FolderGrantDialog(Folder folder, QWidget* parent = nullptr);

    Folder folder() const { return m_folder; }
    // The folder the user confirmed; empty until then.
    QString selectedFolder() const { return m_selected; }
    QFileDialog* chooser() const { return m_chooser; }

    // Runs the dialog modally (GUI thread) and grants the chosen folder.
    // False when the user cancels or the folder lacks the tool's sessions;
    // an earlier grant then stays in place and no message is shown.
    static bool request(Folder folder, QWidget* parent = nullptr);

private:
    Folder m_folder;
    QString m_selected;
    QLabel* m_message = nullptr;
    QFileDialog* m_chooser = nullptr;
};
