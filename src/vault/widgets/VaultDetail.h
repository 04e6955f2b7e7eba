// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include "vault/SecretClipboard.h"
#include "vault/VaultItem.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

// One element of the vault: title and kind, the agent mark, every field
// with a value (secret values masked by ten bullets until revealed), copying
// with the clipboard cleared after 30 seconds, and the notes. Editing and
// deleting are the host's; the reveal and copy state live with this view.
class VaultDetail final : public QWidget
{
    Q_OBJECT

public:
    VaultDetail(const VaultItem& item, std::function<void()> edit, std::function<void()> remove, ClipboardAccess board,
                QWidget* parent = nullptr);

    static QString mask();

    // Shows the element again as stored (after a save), keeping what is
    // revealed and copied.
    void setItem(const VaultItem& item);
    const VaultItem& item() const { return m_item; }

    const QSet<QUuid>& revealed() const { return m_revealed; }
    const std::optional<QUuid>& copied() const { return m_copied; }

    // The pieces of a listed field, for the tests and the screen renderer.
    QLabel* valueLabel(const QUuid& field) const;
    QToolButton* revealButton(const QUuid& field) const;
    QToolButton* copyButton(const QUuid& field) const;
    QLabel* copiedLine() const { return m_copiedLine; }
    QLabel* agentMark() const { return m_agent; }
    QLabel* notesHeading() const { return m_notesHeading; }

    void toggleReveal(const QUuid& field);
    void copy(const QUuid& field);

private:
    void rebuild();
    void refreshField(const VaultField& field);

    VaultItem m_item;
    std::function<void()> m_edit;
    std::function<void()> m_remove;
    ClipboardAccess m_board;
    QSet<QUuid> m_revealed;
    std::optional<QUuid> m_copied;

    QWidget* m_body = nullptr;
    QVBoxLayout* m_stack = nullptr;
    QLabel* m_agent = nullptr;
    QLabel* m_notesHeading = nullptr;
    QLabel* m_copiedLine = nullptr;
    QHash<QUuid, QLabel*> m_values;
    QHash<QUuid, QToolButton*> m_reveals;
    QHash<QUuid, QToolButton*> m_copies;
};
