// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "ui/widgets/ElidingLabel.h"

class CodeWorkspaceModel;
class QLabel;
class QMenu;
class QToolButton;

// The status bar under the workspace's main area: "Línea n, Columna m",
// the branch, and for a text file the indentation menu, the minimap switch
// and the language menu. Bound to the workspace model; the menus are
// filled afresh each time they open.
class CodeStatusBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CodeStatusBar)

public:
    explicit CodeStatusBar(CodeWorkspaceModel& model, QWidget* parent = nullptr);

    void sync();

    QLabel* positionLabel() const { return m_position; }
    QLabel* branchLabel() const { return m_branch; }
    QToolButton* indentButton() const { return m_indent; }
    QToolButton* minimapButton() const { return m_minimap; }
    QToolButton* languageButton() const { return m_language; }
    // The menus as they would open now.
    void fillIndentMenu(QMenu* menu);
    void fillLanguageMenu(QMenu* menu);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CodeWorkspaceModel& m_model;
    ElidingLabel* m_position = nullptr;
    QWidget* m_branchBox = nullptr;
    ElidingLabel* m_branch = nullptr;
    QToolButton* m_indent = nullptr;
    QToolButton* m_minimap = nullptr;
    QToolButton* m_language = nullptr;
};
