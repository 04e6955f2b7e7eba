// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QList>
#include <QWidget>

#include "catalogue/SessionInfo.h"

class QCheckBox;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The "Conversación" tab: "Cargando conversación…" until the entries are
// given, then the switch "Mostrar herramientas usadas" and the entries in a
// column from the top. Rows are built as they scroll into view, a screenful
// at a time, so a long transcript opens at once.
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
    QScrollArea* scrollArea() const { return m_area; }
    // The entry views built so far, in order.
    QList<QWidget*> rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void buildMore();
    QWidget* entryView(const Entry& entry);

    Source m_source;
    std::optional<QList<Entry>> m_entries;
    QList<Entry> m_shown;
    qsizetype m_built = 0;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_loading = nullptr;
    QScrollArea* m_area = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QCheckBox* m_switch = nullptr;
    QList<QWidget*> m_rows;
};
