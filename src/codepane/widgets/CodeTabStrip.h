// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class CodeWorkspaceModel;
class NewFilePopover;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

// The tab bar over the workspace's main area: one tab per open file (active:
// the editor's background and an orange top bar; dirty: an orange dot where
// the close button was), the "+" button with its popover, the status
// message and "Guardar" (Ctrl+S). Bound to the workspace model; it keeps no
// state of its own.
class CodeTabStrip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CodeTabStrip)

public:
    explicit CodeTabStrip(CodeWorkspaceModel& model, QWidget* parent = nullptr);

    void sync();

    // The tab widgets in order (for tests and the keyboard).
    QList<QWidget*> tabs() const { return m_tabs; }
    QWidget* tabFor(const QString& path) const;
    QToolButton* newFileButton() const { return m_plus; }
    NewFilePopover* popover() const { return m_popover; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* saveButton() const { return m_save; }

private:
    void rebuildTabs();

    CodeWorkspaceModel& m_model;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    QList<QWidget*> m_tabs;
    QStringList m_shownTabs;
    QToolButton* m_plus = nullptr;
    NewFilePopover* m_popover = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_save = nullptr;
};
