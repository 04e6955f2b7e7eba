// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>

#include "catalogue/SessionInfo.h"
#include "terminalarea/ModelMenuLoader.h"
#include "terminalarea/ModelMenuModel.h"

class Store;
class UsageStore;

// The model chip of a listed session with the menu behind it: a capsule in
// the family colour holding the tool's symbol, the chip text and a small
// chevron; compact in terminal pane headers, full in the session header.
// While on screen it has one `ModelMenuLoader` of its own; a chip shown
// again starts from no model. The menu is built from `ModelMenuModel::menu`
// each time it opens. Every text from outside (model ids, catalogue names)
// is shown as plain text.
class ModelMenu final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModelMenu)

public:
    ModelMenu(Store& store, UsageStore& usage, const SessionInfo& session, bool compact, QWidget* parent = nullptr);
    ~ModelMenu() override;

    const SessionInfo& session() const { return m_session; }
    bool compact() const { return m_compact; }
    const ModelMenuModel::Chip& chip() const { return m_chip; }
    // The loader of this appearance on screen, or null while hidden.
    ModelMenuLoader* loader() const { return m_loader; }
    // Fills the menu as it opens; public so a test can look at it.
    void rebuildMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // A menu title shown as it stands: "&" would otherwise mark a mnemonic.
    static QString menuTitle(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The chip's text measured in its font, and what a paint shows of it
    // in the room it has; kept until the text or the font change.
    struct Measured
    {
        bool valid = false;
        QString text;
        QFont font;
        QFontMetrics metrics{QFont()};
        int textWidth = 0;
        int room = -1; // of `shown`; -1 before the first paint
        QString shown;
        int shownWidth = 0;
    };
    // The symbol and the chevron in the ink, at the pixel ratio.
    struct Tints
    {
        QString symbolName;
        QString chevronName;
        QColor ink;
        qreal ratio = 0;
        QPixmap symbol;
        QPixmap chevron;
    };

    void refresh(bool always = false);
    QFont chipFont(bool semibold) const;
    const Measured& measured() const;

    Store& m_store;
    UsageStore& m_usage;
    SessionInfo m_session;
    bool m_compact;
    QPointer<ModelMenuLoader> m_loader;
    ModelMenuModel::Chip m_chip;
    mutable Measured m_measured;
    Tints m_tints;
};
