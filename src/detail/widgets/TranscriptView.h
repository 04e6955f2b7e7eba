// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "catalogue/SessionInfo.h"

class EntryColumn;
class QCheckBox;
class QLabel;
class QStackedLayout;

// The "Conversación" tab: "Cargando conversación…" until the entries are
// given, then the switch "Mostrar herramientas usadas" above the entries in
// an EntryColumn from the top, where only the entries in sight are widgets,
// so a long transcript opens and scrolls at once.
class TranscriptView : public QWidget
{
    Q_OBJECT

public:
    explicit TranscriptView(Source source, QWidget* parent = nullptr);

    // Absent: still loading.
    void setEntries(const std::optional<QList<Entry>>& entries);
    const std::optional<QList<Entry>>& entries() const { return m_entries; }

    QCheckBox* toolsSwitch() const { return m_switch; }
    QLabel* loadingLabel() const { return m_loading; }
    EntryColumn* column() const { return m_column; }
    // The entry views in sight, in order.
    QList<QWidget*> rows() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    Source m_source;
    std::optional<QList<Entry>> m_entries;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_loading = nullptr;
    QCheckBox* m_switch = nullptr;
    EntryColumn* m_column = nullptr;
};
