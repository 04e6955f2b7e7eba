// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include "smart/SmartSession.h"

class TurnView;
class QLabel;

// The conversation of a smart session: one TurnView per turn, built only
// when it comes near the visible part and kept afterwards; the turns out of
// sight hold an estimated height until then. A new session value updates
// only the turn views whose turn changed. The empty state of the mode when
// there are no turns. When the last turn's output changes the list follows
// its bottom; the first display scrolls nowhere.
class SmartConversation final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SmartConversation)

public:
    explicit SmartConversation(QWidget* parent = nullptr);
    ~SmartConversation() override;

    // What the last turn's repeat calls.
    void setRetry(std::function<void()> retry) { m_retry = std::move(retry); }
    void setSession(const SmartSession& session, bool running);

    qsizetype count() const { return m_items.size(); }
    // The view of turn `index` when it is built, else null.
    TurnView* viewAt(qsizetype index) const;
    // Builds turn `index`'s view and scrolls it into sight.
    TurnView* showTurn(qsizetype index);
    QWidget* emptyState() const { return m_empty; }
    int builtCount() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Item
    {
        SmartTurn turn;
        QPointer<TurnView> view;
        QPointer<QWidget> stand; // holds the place until the view is built
        bool handed = false;     // the repeat is handed to it
    };
    std::function<void()> retryFor(qsizetype index) const;
    void buildVisible();
    void scheduleBuild();
    void removeFrom(qsizetype index);

    QWidget* m_column;
    QWidget* m_empty;
    QLabel* m_emptySymbol;
    QLabel* m_emptyText;
    QList<Item> m_items;
    SmartSession m_session;
    bool m_running = false;
    bool m_shownOnce = false;
    bool m_buildQueued = false;
    bool m_follow = false;
    class QVBoxLayout* m_lines;
    std::function<void()> m_retry;
};
