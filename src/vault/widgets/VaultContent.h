// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include "vault/SecretClipboard.h"
#include "vault/VaultItem.h"
#include "vault/widgets/VaultEditor.h"
#include "vault/widgets/VaultSecurity.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;
class StyledButton;
class VaultDetail;
class VaultItemList;
class VaultModel;

// The vault while it is open: the quick-unlock offer, the element column
// (search, list by kind, "Añadir", the security sheet, "Bloquear ahora"),
// the selected element's detail or an empty state, and the model's message
// in a red capsule. Every change goes through the model; the screen keeps
// only its selection, search and sheets.
class VaultContent final : public QWidget
{
    Q_OBJECT

public:
    VaultContent(VaultModel& model, ClipboardAccess board, std::optional<QUuid> selection = std::nullopt,
                 QWidget* parent = nullptr);
    ~VaultContent() override;

    // What fills the agent section of the security sheet (set by the agent
    // layer; none: the slot stays empty).
    static void setAgentSectionMaker(std::function<QWidget*(VaultModel& model)> maker);

    const std::optional<QUuid>& selection() const { return m_selection; }
    void select(const std::optional<QUuid>& id);

    // Opens the editor on a new element of `kind` / on a copy of `item`.
    void add(VaultItem::Kind kind);
    void edit(const VaultItem& item);
    void openSecurity();
    // Asks "¿Eliminar este elemento?" for `item`.
    void askToDelete(const VaultItem& item);

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    VaultItemList* listModel() const { return m_rows; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* securityButton() const { return m_gear; }
    QToolButton* lockButton() const { return m_lock; }
    QWidget* offerRow() const { return m_offer; }
    QAbstractButton* offerDismissButton() const { return m_notNow; }
    StyledButton* offerEnableButton() const { return m_enable; }
    VaultDetail* detail() const { return m_detail; }
    QLabel* emptyTitle() const { return m_emptyTitle; }
    QLabel* emptyDescription() const { return m_emptyText; }
    QLabel* messageCapsule() const { return m_capsule; }
    VaultEditor* editor() const { return m_editor; }
    VaultSecurity* security() const { return m_security; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void itemsChanged();
    void refreshDetail();
    void refreshOffer();
    void refreshMessage();
    void placeCapsule();
    void syncListSelection();
    void closeEditor();
    void closeSecurity();

    VaultModel& m_model;
    ClipboardAccess m_board;
    std::optional<QUuid> m_selection;
    bool m_hideOffer = false;

    QWidget* m_offer = nullptr;
    QAbstractButton* m_notNow = nullptr;
    StyledButton* m_enable = nullptr;
    QWidget* m_main = nullptr;
    QLineEdit* m_search = nullptr;
    QListView* m_list = nullptr;
    VaultItemList* m_rows = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_gear = nullptr;
    QToolButton* m_lock = nullptr;
    QStackedWidget* m_detailArea = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyText = nullptr;
    VaultDetail* m_detail = nullptr;
    QLabel* m_capsule = nullptr;
    QPointer<VaultEditor> m_editor;
    QPointer<VaultSecurity> m_security;
};
