// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <list>
#include <memory>
#include <mutex>

#include <QHash>
#include <QString>

#include "message/AttributedText.h"

// The coloured form of code blocks, worked out once per code and language
// and kept while it fits in the cache's budget: a block scrolled out of view
// and back, or shown again in another row, is not coloured again. The least
// recently used blocks go first when the budget is exceeded. Safe to use from
// any thread.
class ColourCache final
{
public:
    static constexpr qint64 defaultBudget = 32LL * 1024 * 1024;

    explicit ColourCache(qint64 budgetBytes = defaultBudget);

    // The one cache the message views share.
    static ColourCache& shared();

    // `CodeHighlight::attributed(code, language)`, from the cache when it is
    // there.
    std::shared_ptr<const AttributedText> coloured(const QString& code, const QString& language);
    // The cached colouring, or null when the code has not been coloured (or
    // was dropped): never colours.
    std::shared_ptr<const AttributedText> find(const QString& code, const QString& language);

    // What the cache holds now, by its own estimate.
    qint64 bytes() const;
    qint64 budget() const { return m_budget; }
    int size() const;
    // How many times code was coloured (cache misses) since the start.
    quint64 colourings() const;
    void clear();

private:
    struct Item
    {
        QString key;
        std::shared_ptr<const AttributedText> value;
        qint64 bytes = 0;
    };
    using Order = std::list<Item>;

    static qint64 estimate(const QString& key, const AttributedText& text);

    const qint64 m_budget;
    mutable std::mutex m_mutex;
    Order m_order; // most recent first
    QHash<QString, Order::iterator> m_index;
    qint64 m_bytes = 0;
    quint64 m_colourings = 0;
};
