// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "catalogue/CompiledRegex.h"
#include "workspace/widgets/CodeEditor.h"

class QToolButton;
class ToneLabel;

// A titled text box around the code editor: the caption, "Pegar" (editable
// boxes only), "Copiar" and "Borrar" (editable boxes only), and the editor
// with no file, the box's language, guides every 2 columns and no minimap,
// in a frame with rounded corners.
//
// The text is the host's: setText() shows a text the host computed, and
// textChanged() reports every change the user made (typing, "Pegar",
// "Borrar").
class CodeBox : public QWidget
{
    Q_OBJECT

public:
    CodeBox(const QString& title, bool editable, const QString& language, bool wrap, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString text() const { return m_editor->text(); }
    void setText(const QString& text);
    QString language() const { return m_editor->inputs().language; }
    void setLanguage(const QString& language);
    // Matches of a pattern that the editor finds and marks itself.
    void setMatchRegex(const std::optional<FindPattern>& pattern);
    // Marks computed by the host, shown over the editor's colouring until
    // the host gives others.
    void setMarks(QList<TextRange> marks);
    QList<TextRange> marks() const;

    // A fixed height for the whole box, never below what its caption and the
    // editor's minimum need.
    void setBoxHeight(int height);

    CodeEditor* editor() const { return m_editor; }
    QToolButton* pasteButton() const { return m_paste; }
    QToolButton* copyButton() const { return m_copy; }
    QToolButton* clearButton() const { return m_clear; }

    static constexpr int minimumEditorHeight = 90;

signals:
    void textChanged(const QString& text);

private:
    void userSet(const QString& text);
    void updateButtons();
    void applyMarks();

    QString m_title;
    bool m_editable;
    CodeEditor* m_editor;
    QToolButton* m_paste = nullptr;
    QToolButton* m_copy = nullptr;
    QToolButton* m_clear = nullptr;
    std::optional<QList<TextRange>> m_marks;
};
