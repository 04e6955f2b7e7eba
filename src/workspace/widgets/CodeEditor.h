// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <stop_token>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "catalogue/CompiledRegex.h"
#include "workspace/widgets/EditorPass.h"

class EditorContainer;
class GuideTextView;

// A find pattern whose matches the editor marks.
struct FindPattern
{
    QString pattern;
    unsigned options = CompiledRegex::NoOption;

    // The pattern's text, a vertical bar and its option bits in decimal.
    QString key() const { return pattern + QLatin1Char('|') + QString::number(options); }
};

// What the host gives the editor; every change goes through update().
struct CodeEditorInputs
{
    QString text;                // the document (the host's source of truth)
    std::optional<QString> file; // identity of the document: another file means another document
    QString language = QStringLiteral("txt");
    int indentStep = 4; // columns of one indentation level, for the guides
    bool showMinimap = true;
    bool editable = true;
    bool wrap = false;
    std::optional<FindPattern> matchRegex;
    // From this length (UTF-16 units) the text view holds only a window of
    // the text (see GuideTextView).
    qsizetype windowFrom = qsizetype(1) << 20;
};

// The source-code editor: a text view with gutter, minimap, indentation
// guides, syntax colouring and find marks. Typing, selection and undo are
// the text view's own; nothing is indented, paired or substituted.
//
// User edits reach the host through textEdited() (the text binding) and the
// caret through caretMoved(), one event-loop turn after the selection moved.
// A big text's edits (see GuideTextView) are gathered: the host hears of
// them once per event-loop turn, however many keys that turn held.
// Colouring runs away from the GUI thread: at once for a change the host
// makes, 0.3 s after the last keystroke for typing; a pass's result is shown
// only when the text is still the one it was computed for.
class CodeEditor : public QWidget
{
    Q_OBJECT

public:
    explicit CodeEditor(const CodeEditorInputs& inputs, QWidget* parent = nullptr);
    ~CodeEditor() override;

    // Applies new inputs (the host calls it on every change of one).
    void update(const CodeEditorInputs& inputs);
    using QWidget::update;

    const CodeEditorInputs& inputs() const { return m_inputs; }
    // The text as edited so far (the host's copy follows within the turn).
    QString text() const;
    int line() const { return m_line; }
    int column() const { return m_column; }

    EditorContainer* container() const { return m_container; }
    GuideTextView* textView() const;

    // Whether a colouring pass is scheduled or running, or the text view is
    // still taking in a long text.
    bool passPending() const;

    // One full colouring pass, started now.
    void highlight();

    static constexpr int typingDelayMs = 300;

signals:
    void textEdited(const QString& text);
    void caretMoved(int line, int column);
    // A pass's result was applied.
    void coloured();

private:
    void applyLayoutInputs(const CodeEditorInputs& inputs);
    void userEdited();
    void reportEdits();
    void selectionChanged();
    void compileMatch();
    void passFinished(EditorPass::Result result);
    void previewFinished(EditorPass::Result result);

    CodeEditorInputs m_inputs;
    EditorContainer* m_container;
    QString m_language = QStringLiteral("txt");
    std::optional<QString> m_matchKey;
    std::optional<QString> m_file;
    std::shared_ptr<const CompiledRegex> m_compiledMatch;
    QTimer m_pending;
    quint64 m_generation = 0;
    std::stop_source m_running;
    bool m_passRunning = false;
    bool m_loading = false;
    bool m_editsPending = false;
    int m_line = 1;
    int m_column = 1;
};
