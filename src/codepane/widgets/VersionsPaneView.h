// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class CodeWorkspaceModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedLayout;
class QToolButton;
class VersionListModel;

// The versions side of the workspace's side bar in its three faces: the
// note that git is needed; the offer to start versions; or the note field
// with "Guardar versión", the history filter row and the list ("Cambios
// sin guardar", then the commits). The list's selection is the model's
// `showing`.
class VersionsPaneView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionsPaneView)

public:
    explicit VersionsPaneView(CodeWorkspaceModel& model, QWidget* parent = nullptr);

    void sync();

    // The text shown without git.
    static QString noGitText();

    int face() const; // 0 no git, 1 inactive, 2 list
    QPushButton* activateButton() const { return m_activate; }
    QLineEdit* noteField() const { return m_note; }
    QPushButton* saveButton() const { return m_save; }
    QWidget* filterRow() const { return m_filterRow; }
    QLabel* filterLabel() const { return m_filterLabel; }
    QToolButton* clearFilterButton() const { return m_clearFilter; }
    QListView* list() const { return m_list; }
    VersionListModel* listModel() const { return m_listModel; }

private:
    void syncSelection();

    CodeWorkspaceModel& m_model;
    QStackedLayout* m_faces = nullptr;
    QPushButton* m_activate = nullptr;
    QLineEdit* m_note = nullptr;
    QPushButton* m_save = nullptr;
    QWidget* m_filterRow = nullptr;
    QLabel* m_filterLabel = nullptr;
    QToolButton* m_clearFilter = nullptr;
    QListView* m_list = nullptr;
    VersionListModel* m_listModel = nullptr;
    bool m_syncing = false;
};
