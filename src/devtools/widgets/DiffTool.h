// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "devtools/TextComparison.h"

class CodeBox;
class DiffRowsView;
class LiveCompute;
class QCheckBox;
class ToneLabel;

// Two texts compared line by line: the boxes "Original" and "Modificado",
// the summary with the three toggles, and the rows of the comparison.
class DiffTool : public QWidget
{
    Q_OBJECT

public:
    explicit DiffTool(QWidget* parent = nullptr);

    CodeBox* left() const { return m_left; }
    CodeBox* right() const { return m_right; }
    QCheckBox* onlyChangesSwitch() const { return m_onlyChanges; }
    QCheckBox* ignoreCaseSwitch() const { return m_ignoreCase; }
    QCheckBox* ignoreSpaceSwitch() const { return m_ignoreSpace; }
    DiffRowsView* rowsView() const { return m_rows; }
    LiveCompute* compute() const { return m_compute; }
    // The summary as read: "+3 −2 2 iguales", or the label's text.
    QString summaryText() const;

private:
    void display(const DiffSummary& summary, const QString& language, QList<DiffRow> rows);

    CodeBox* m_left;
    CodeBox* m_right;
    ToneLabel* m_added;
    ToneLabel* m_removed;
    ToneLabel* m_same;
    ToneLabel* m_identical;
    ToneLabel* m_empty;
    ToneLabel* m_message;
    QCheckBox* m_onlyChanges;
    QCheckBox* m_ignoreCase;
    QCheckBox* m_ignoreSpace;
    DiffRowsView* m_rows;
    LiveCompute* m_compute;
};
