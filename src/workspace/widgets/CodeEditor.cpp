// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/widgets/CodeEditor.h"

#include <algorithm>

#include <QCoreApplication>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>

#include "workspace/widgets/EditorContainer.h"
#include "workspace/widgets/GuideTextView.h"
#include "workspace/widgets/LineNumberRuler.h"
#include "workspace/widgets/MinimapView.h"

namespace {

// The passes of every editor share a small pool of their own.
QThreadPool& passPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(5000);
        // A pass still running hands its result to the application object:
        // the pool is drained while that object still exists.
        qAddPostRoutine([] {
            passPool().clear();
            passPool().waitForDone();
        });
        return p;
    }();
    return *pool;
}

bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

bool sameFile(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a == b;
}

} // namespace

CodeEditor::CodeEditor(const CodeEditorInputs& inputs, QWidget* parent)
    : QWidget(parent), m_inputs(inputs), m_container(new EditorContainer(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_container);
    setFocusProxy(m_container->textView());

    m_pending.setSingleShot(true);
    m_pending.setInterval(typingDelayMs);
    m_pending.setTimerType(Qt::PreciseTimer);
    connect(&m_pending, &QTimer::timeout, this, &CodeEditor::highlight);

    // The layout inputs first: a change of tab stops or wrapping after the
    // text is in would lay the whole text out a second time.
    applyLayoutInputs(inputs);
    GuideTextView* view = m_container->textView();
    m_loading = true;
    view->replaceText(inputs.text, false);
    view->moveCursor(QTextCursor::Start);
    m_loading = false;
    connect(view, &QPlainTextEdit::textChanged, this, &CodeEditor::userEdited);
    connect(view, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::selectionChanged);
    connect(view, &QPlainTextEdit::selectionChanged, this, &CodeEditor::selectionChanged);
    // Another part of a big text came into view: it gets its own colours.
    connect(view, &GuideTextView::windowMoved, this, [this] {
        if (!m_loading)
            highlight();
    });

    m_language = inputs.language;
    m_file = inputs.file;
    m_matchKey = inputs.matchRegex ? std::optional(inputs.matchRegex->key()) : std::nullopt;
    compileMatch();
    highlight();
}

CodeEditor::~CodeEditor()
{
    m_running.request_stop();
}

GuideTextView* CodeEditor::textView() const
{
    return m_container->textView();
}

QString CodeEditor::text() const
{
    return m_editsPending ? textView()->text() : m_inputs.text;
}

void CodeEditor::applyLayoutInputs(const CodeEditorInputs& inputs)
{
    GuideTextView* view = textView();
    view->setGuideStep(inputs.indentStep);
    view->setWindowFrom(inputs.windowFrom);
    view->setReadOnly(!inputs.editable);
    view->setTextInteractionFlags(inputs.editable ? Qt::TextEditorInteraction
                                                  : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_container->setShowMinimap(inputs.showMinimap);
    m_container->setWrap(inputs.wrap);
}

void CodeEditor::update(const CodeEditorInputs& inputs)
{
    const CodeEditorInputs previous = m_inputs;
    m_inputs = inputs;
    applyLayoutInputs(inputs);

    const bool same = sameFile(m_file, inputs.file);
    const std::optional<QString> key = inputs.matchRegex ? std::optional(inputs.matchRegex->key()) : std::nullopt;
    const bool recolour = inputs.language != m_language || key != m_matchKey;
    m_file = inputs.file;
    m_language = inputs.language;
    m_matchKey = key;
    if (recolour)
        compileMatch();

    GuideTextView* view = textView();
    bool unchanged = sameText(view->text(), inputs.text);
    if (m_editsPending && unchanged) {
        m_editsPending = false;
    } else if (m_editsPending && sameText(previous.text, inputs.text)) {
        // The host has not heard of the edits of this turn yet: its text is
        // the one it last knew, not a new one.
        unchanged = true;
    }
    if (!unchanged) {
        m_editsPending = false;
        const qsizetype caret = view->wholePosition(view->textCursor().position());
        m_loading = true;
        view->replaceText(inputs.text, same);
        if (!same)
            view->document()->clearUndoRedoStacks();
        if (view->isWindowed()) {
            view->placeCaret(same ? std::min(caret, inputs.text.size()) : 0);
        } else {
            QTextCursor cursor = view->textCursor();
            cursor.setPosition(same ? int(std::min(caret, inputs.text.size())) : 0);
            view->setTextCursor(cursor);
        }
        if (!same) {
            view->verticalScrollBar()->setValue(0);
            view->horizontalScrollBar()->setValue(0);
        }
        m_loading = false;
        selectionChanged();
        highlight();
    } else if (recolour) {
        highlight();
    }
    m_container->ruler()->updateThickness();
    m_container->ruler()->update();
}

void CodeEditor::compileMatch()
{
    m_compiledMatch.reset();
    if (!m_inputs.matchRegex)
        return;
    Result<CompiledRegex> compiled = CompiledRegex::compile(m_inputs.matchRegex->pattern, m_inputs.matchRegex->options);
    if (compiled)
        m_compiledMatch = std::make_shared<const CompiledRegex>(std::move(compiled).value());
}

void CodeEditor::userEdited()
{
    GuideTextView* view = textView();
    if (m_loading || view->isReplacing())
        return;
    m_container->ruler()->updateThickness();
    m_container->ruler()->update();
    // The text moved on: a pass started for the old text is of no use.
    ++m_generation;
    m_running.request_stop();
    m_pending.start();
    if (!view->isWindowed()) {
        m_inputs.text = view->text();
        emit textEdited(m_inputs.text);
        return;
    }
    if (m_editsPending)
        return;
    m_editsPending = true;
    QMetaObject::invokeMethod(this, &CodeEditor::reportEdits, Qt::QueuedConnection);
}

void CodeEditor::reportEdits()
{
    if (!m_editsPending)
        return;
    m_editsPending = false;
    m_inputs.text = textView()->text();
    emit textEdited(m_inputs.text);
}

void CodeEditor::selectionChanged()
{
    GuideTextView* view = textView();
    const qsizetype offset = view->wholePosition(view->textCursor().selectionStart());
    const int l = view->index().line(offset);
    const int c = int(offset - view->index().starts().value(l)) + 1;
    m_container->ruler()->update();
    QPointer<CodeEditor> self(this);
    QTimer::singleShot(0, this, [self, l, c] {
        if (!self)
            return;
        const bool changed = self->m_line != l + 1 || self->m_column != c;
        self->m_line = l + 1;
        self->m_column = c;
        if (changed)
            emit self->caretMoved(l + 1, c);
    });
}

bool CodeEditor::passPending() const
{
    return m_pending.isActive() || m_passRunning || textView()->isLoading();
}

void CodeEditor::highlight()
{
    m_pending.stop();
    m_running.request_stop();
    m_running = std::stop_source();
    EditorPass::Input input;
    input.generation = ++m_generation;
    input.text = text();
    input.language = m_language;
    input.find = m_compiledMatch;
    input.minimapColumns = m_container->minimapColumns();
    // A long text gets the lines in view coloured first, so colour shows
    // while the whole text is still being done.
    const DocumentIndex& index = textView()->index();
    if (textView()->isWindowed()) {
        input.windowStart = textView()->windowStart();
        input.windowEnd = textView()->windowEnd();
    } else if (input.text.size() > EditorPass::previewFrom && input.text.size() < EditorPass::colourLimit) {
        const int first = std::max(0, textView()->firstVisibleBlockPublic().blockNumber());
        const int last = std::min(index.lineCount() - 1, first + EditorPass::previewLines);
        input.previewStart = index.starts().value(first);
        input.previewEnd = last + 1 < index.lineCount() ? index.starts().value(last + 1) : input.text.size();
        // A text shown for the first time has those lines coloured at once
        // when they are short, so that it is in colour from its first paint.
        if (textView()->colourRuns().isEmpty()
            && input.previewEnd - input.previewStart <= EditorPass::previewNowUnits) {
            textView()->setColouring(EditorPass::preview(input, {}).spans, {});
            input.previewEnd = input.previewStart;
        }
    }
    m_passRunning = true;
    QPointer<CodeEditor> self(this);
    std::stop_token stop = m_running.get_token();
    passPool().start([self, input = std::move(input), stop] {
        if (input.previewEnd > input.previewStart) {
            EditorPass::Result preview = EditorPass::preview(input, stop);
            if (preview.stopped)
                return;
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                return;
            QMetaObject::invokeMethod(
                app,
                [self, preview = std::move(preview)]() mutable {
                    if (self)
                        self->previewFinished(std::move(preview));
                },
                Qt::QueuedConnection);
        }
        EditorPass::Result result = EditorPass::run(input, stop);
        QCoreApplication* app = QCoreApplication::instance();
        if (result.stopped || !app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, result = std::move(result)]() mutable {
                if (self)
                    self->passFinished(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void CodeEditor::previewFinished(EditorPass::Result result)
{
    // Shown only while the whole text's runs have not arrived yet.
    if (result.generation != m_generation || !m_passRunning)
        return;
    textView()->setColouring(std::move(result.spans), textView()->marks());
}

void CodeEditor::passFinished(EditorPass::Result result)
{
    if (result.generation != m_generation)
        return;
    m_passRunning = false;
    GuideTextView* view = textView();
    view->setColouring(std::move(result.spans), std::move(result.marks));
    MinimapView* minimap = m_container->minimap();
    if (result.minimapColumns == m_container->minimapColumns())
        minimap->setLines(std::move(result.minimap), result.minimapColumns);
    else
        minimap->rebuild();
    m_container->ruler()->update();
    emit coloured();
}
