// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QList>
#include <QWidget>

#include "smart/SmartRecords.h"

class Capsule;
class EngineLabel;
class MessageText;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class TintLabel;

// One turn of a smart session: the request card ("Tú", route, reason, time,
// the prompt) and the answer block (engine, context mark, cost, tokens, the
// actions folded away, the answer through MessageText or "Trabajando…",
// and the repeat on the strong model where it is handed to the turn).
// A streamed answer is redrawn at most every 50 ms and only its last piece
// is laid out again; text that came faster than one draw lays out follows
// in the next turns of the event loop.
class TurnView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TurnView)

public:
    explicit TurnView(const SmartTurn& turn, std::function<void()> onRetry = {}, QWidget* parent = nullptr);
    ~TurnView() override;

    const SmartTurn& turn() const { return m_turn; }
    // Shows `turn` (the same id) with the repeat handed to it or not; only
    // the parts that changed are touched.
    void setTurn(const SmartTurn& turn, std::function<void()> onRetry);

    // The parts tests and screen readers reach.
    QLabel* promptLabel() const { return m_prompt; }
    Capsule* routeBadge() const { return m_route; }
    TintLabel* reasonLabel() const { return m_reason; }
    EngineLabel* engineLabel() const { return m_engine; }
    TintLabel* contextLabel() const { return m_context; }
    TintLabel* costLabel() const { return m_cost; }
    TintLabel* tokensLabel() const { return m_tokens; }
    QToolButton* actionsButton() const { return m_actions; }
    QWidget* actionsList() const { return m_actionList; }
    QWidget* workingRow() const { return m_working; }
    QPushButton* retryButton() const { return m_retry; }
    // The answer as drawn (the pieces' texts joined), and its pieces.
    QString shownAnswer() const;
    QList<MessageText*> answerPieces() const { return m_pieces; }
    bool answerFailedLook() const { return m_failedLook; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyOutput();
    void applyMarks();
    void applyActions();
    void applyRetry();
    void tintAnswer();

    SmartTurn m_turn;
    std::function<void()> m_onRetry;
    QString m_shown;       // the output the pieces were last drawn from
    qsizetype m_drawn = 0; // how much of it they show
    QList<MessageText*> m_pieces;
    bool m_failedLook = false;
    QElapsedTimer m_lastDraw;
    QTimer* m_redraw;

    QLabel* m_prompt;
    Capsule* m_route;
    TintLabel* m_reason;
    TintLabel* m_time;
    EngineLabel* m_engine;
    TintLabel* m_context;
    TintLabel* m_cost;
    TintLabel* m_tokens;
    QToolButton* m_actions;
    QWidget* m_actionList;
    QVBoxLayout* m_actionLines;
    QWidget* m_answer;
    QLayout* m_answerLines;
    QWidget* m_working;
    QPushButton* m_retry;
};
