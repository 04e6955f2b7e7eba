// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/CodeBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/widgets/RoundedPanel.h"
#include "devtools/widgets/SymbolButton.h"
#include "devtools/widgets/ToneLabel.h"
#include "ui/widgets/TypeScale.h"
#include "workspace/widgets/GuideTextView.h"

CodeBox::CodeBox(const QString& title, bool editable, const QString& language, bool wrap, QWidget* parent)
    : QWidget(parent), m_title(title), m_editable(editable)
{
    CodeEditorInputs inputs;
    inputs.language = language;
    inputs.indentStep = 2;
    inputs.showMinimap = false;
    inputs.editable = editable;
    inputs.wrap = wrap;
    // Pasted inputs are often far longer than source files: from the size at
    // which the tools compute in the background, the box shows a window.
    inputs.windowFrom = 256 * 1024;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(2);
    auto* caption = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(QFont::Bold), {}, this);
    caption->setText(title);
    header->addWidget(caption, 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (editable) {
        m_paste = new SymbolButton(QStringLiteral("doc.on.clipboard"), tr_("Pegar"), this);
        m_paste->setAccessibleName(tr_("Pegar en %1").arg(title));
        header->addWidget(m_paste, 0, Qt::AlignVCenter);
        connect(m_paste, &QToolButton::clicked, this, [this] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (data && data->hasText())
                userSet(data->text());
        });
    }
    m_copy = new SymbolButton(QStringLiteral("doc.on.doc"), tr_("Copiar"), this);
    m_copy->setAccessibleName(tr_("Copiar %1").arg(title));
    header->addWidget(m_copy, 0, Qt::AlignVCenter);
    connect(m_copy, &QToolButton::clicked, this, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text());
    });
    if (editable) {
        m_clear = new SymbolButton(QStringLiteral("xmark.circle"), tr_("Borrar"), this);
        m_clear->setAccessibleName(tr_("Borrar %1").arg(title));
        header->addWidget(m_clear, 0, Qt::AlignVCenter);
        connect(m_clear, &QToolButton::clicked, this, [this] { userSet(QString()); });
    }
    column->addLayout(header);

    auto* frame = new RoundedPanel(8, false, true, this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_editor = new CodeEditor(inputs, frame);
    m_editor->setAccessibleName(title);
    m_editor->textView()->setAccessibleName(title);
    frameLayout->addWidget(m_editor);
    frame->setMinimumHeight(minimumEditorHeight);
    column->addWidget(frame, 1);

    connect(m_editor, &CodeEditor::textEdited, this, [this](const QString& edited) {
        updateButtons();
        emit textChanged(edited);
    });
    connect(m_editor, &CodeEditor::coloured, this, &CodeBox::applyMarks);
    updateButtons();
}

void CodeBox::setBoxHeight(int height)
{
    setFixedHeight(std::max(height, minimumSizeHint().height()));
}

void CodeBox::setText(const QString& text)
{
    if (text == m_editor->text())
        return;
    CodeEditorInputs inputs = m_editor->inputs();
    inputs.text = text;
    m_editor->update(inputs);
    updateButtons();
}

void CodeBox::setLanguage(const QString& language)
{
    if (language == m_editor->inputs().language)
        return;
    CodeEditorInputs inputs = m_editor->inputs();
    inputs.language = language;
    m_editor->update(inputs);
}

void CodeBox::setMatchRegex(const std::optional<FindPattern>& pattern)
{
    CodeEditorInputs inputs = m_editor->inputs();
    inputs.matchRegex = pattern;
    m_editor->update(inputs);
}

void CodeBox::setMarks(QList<TextRange> marks)
{
    m_marks = std::move(marks);
    applyMarks();
}

QList<TextRange> CodeBox::marks() const
{
    return m_editor->textView()->marks();
}

void CodeBox::applyMarks()
{
    if (!m_marks)
        return;
    GuideTextView* view = m_editor->textView();
    if (view->marks() != *m_marks)
        view->setColouring(view->colourRuns(), *m_marks);
}

void CodeBox::userSet(const QString& text)
{
    setText(text);
    emit textChanged(text);
}

void CodeBox::updateButtons()
{
    const bool empty = m_editor->text().isEmpty();
    m_copy->setEnabled(!empty);
    if (m_clear)
        m_clear->setEnabled(!empty);
}
