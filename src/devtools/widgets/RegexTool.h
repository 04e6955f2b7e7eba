// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include "devtools/RegexTester.h"

class CodeBox;
class ErrorLine;
class LiveCompute;
class QCheckBox;
class QLineEdit;
class QListView;
class RegexMatchModel;
class ToneLabel;

// The live regular-expression tester. One bounded run per change feeds the
// list, the count, the time-out warning and the marks in the text box; the
// run happens off the GUI thread, so even a pattern that needs the whole
// time budget leaves the window responsive.
class RegexTool : public QWidget
{
    Q_OBJECT

public:
    explicit RegexTool(QWidget* parent = nullptr);

    QLineEdit* patternField() const { return m_pattern; }
    QCheckBox* ignoreCaseSwitch() const { return m_ignoreCase; }
    QCheckBox* multilineSwitch() const { return m_multiline; }
    ErrorLine* invalidLine() const { return m_invalid; }
    ErrorLine* timedOutLine() const { return m_timedOut; }
    ToneLabel* countLabel() const { return m_count; }
    CodeBox* textBox() const { return m_text; }
    QListView* list() const { return m_list; }
    RegexMatchModel* model() const { return m_model; }
    LiveCompute* compute() const { return m_compute; }

private:
    void display(const RegexRun& run);

    QLineEdit* m_pattern;
    QCheckBox* m_ignoreCase;
    QCheckBox* m_multiline;
    ErrorLine* m_invalid;
    ErrorLine* m_timedOut;
    ToneLabel* m_count;
    CodeBox* m_text;
    QListView* m_list;
    RegexMatchModel* m_model;
    LiveCompute* m_compute;
};
