// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "smart/SmartRecords.h"
#include "smart/SmartRunner.h"

class Capsule;
class EngineLabel;
class MiniSwitch;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class SmartConversation;
class TintLabel;

// The detail of one smart session: the header (mode, name, counts and
// cost, the code-workspace button, both engines, the folder, the
// autonomous switch), the conversation and the composer that previews
// where the typed request goes and sends or stops it. Every operation is
// the runner's; the view redraws on its session and running changes.
class SmartSessionView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartSessionView)

public:
    struct Hooks
    {
        // The button that shows or hides the window's code workspace for
        // the session's folder; an empty place without it.
        std::function<QWidget*(const QString& cwd, QWidget* parent)> editorButton;
    };

    explicit SmartSessionView(SmartRunner& runner, Hooks hooks = {}, QWidget* parent = nullptr);
    ~SmartSessionView() override;

    SmartRunner* runner() const { return m_runner; }

    // "Enviar" (also Ctrl+Return): sends the draft with the chosen route;
    // the draft empties and the route goes back to "Auto" only when the
    // runner made a turn of it.
    void send();

    // The parts tests and screen readers reach.
    Capsule* modeCapsule() const { return m_mode; }
    TintLabel* nameLabel() const { return m_name; }
    TintLabel* countsLabel() const { return m_counts; }
    TintLabel* costLabel() const { return m_cost; }
    EngineLabel* complexEngine() const { return m_complex; }
    EngineLabel* simpleEngine() const { return m_simple; }
    TintLabel* folderLabel() const { return m_folder; }
    MiniSwitch* autonomousSwitch() const { return m_autonomous; }
    SmartConversation* conversation() const { return m_conversation; }
    QWidget* previewRow() const { return m_preview; }
    TintLabel* previewRoute() const { return m_previewRoute; }
    TintLabel* previewReason() const { return m_previewReason; }
    EngineLabel* previewEngine() const { return m_previewEngine; }
    TintLabel* previewContext() const { return m_previewContext; }
    QPlainTextEdit* draftEditor() const { return m_draft; }
    QComboBox* routePicker() const { return m_force; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* stopButton() const { return m_stop; }
    QWidget* editorButtonSlot() const { return m_editorSlot; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshComposer();
    void fitDraft();
    void autonomousClicked(bool on);
    std::optional<Route> forced() const;

    QPointer<SmartRunner> m_runner;
    Hooks m_hooks;

    Capsule* m_mode;
    TintLabel* m_name;
    TintLabel* m_counts;
    TintLabel* m_cost;
    QWidget* m_editorSlot;
    EngineLabel* m_complex;
    EngineLabel* m_simple;
    TintLabel* m_folder;
    MiniSwitch* m_autonomous;
    SmartConversation* m_conversation;
    QWidget* m_preview;
    TintLabel* m_previewRoute;
    TintLabel* m_previewReason;
    EngineLabel* m_previewEngine;
    TintLabel* m_previewContext;
    QPlainTextEdit* m_draft;
    QComboBox* m_force;
    QPushButton* m_send;
    QPushButton* m_stop;
};
