// SPDX-License-Identifier: GPL-3.0-or-later
#include "message/ColourCache.h"

#include "message/CodeHighlight.h"

ColourCache::ColourCache(qint64 budgetBytes) : m_budget(std::max<qint64>(0, budgetBytes)) {}

ColourCache& ColourCache::shared()
{
    static ColourCache cache;
    return cache;
}

qint64 ColourCache::estimate(const QString& key, const AttributedText& text)
{
    // The key and the text are UTF-16; each run holds its range and, for
    // code, a short colour name.
    qint64 bytes = (key.size() + text.text.size()) * qint64(sizeof(QChar));
    bytes += text.runs.size() * qint64(sizeof(AttributedText::Run) + 32);
    return bytes + 128;
}

std::shared_ptr<const AttributedText> ColourCache::coloured(const QString& code, const QString& language)
{
    // The language first, cut from the code by a character no tag holds.
    const QString key = language + QChar(u'\0') + code;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_index.find(key); it != m_index.end()) {
            m_order.splice(m_order.begin(), m_order, it.value());
            return m_order.front().value;
        }
    }
    // Coloured outside the lock: two threads asking for the same new block
    // may both colour it, and the second result replaces the first.
    auto value = std::make_shared<const AttributedText>(CodeHighlight::attributed(code, language));
    const qint64 bytes = estimate(key, *value);
    std::lock_guard lock(m_mutex);
    ++m_colourings;
    if (auto it = m_index.find(key); it != m_index.end()) {
        m_bytes -= it.value()->bytes;
        m_order.erase(it.value());
        m_index.erase(it);
    }
    if (bytes > m_budget)
        return value;
    m_order.push_front(Item{key, value, bytes});
    m_index.insert(key, m_order.begin());
    m_bytes += bytes;
    while (m_bytes > m_budget && !m_order.empty()) {
        m_bytes -= m_order.back().bytes;
        m_index.remove(m_order.back().key);
        m_order.pop_back();
    }
    return value;
}

std::shared_ptr<const AttributedText> ColourCache::find(const QString& code, const QString& language)
{
    const QString key = language + QChar(u'\0') + code;
    std::lock_guard lock(m_mutex);
    auto it = m_index.find(key);
    if (it == m_index.end())
        return nullptr;
    m_order.splice(m_order.begin(), m_order, it.value());
    return m_order.front().value;
}

qint64 ColourCache::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

int ColourCache::size() const
{
    std::lock_guard lock(m_mutex);
    return int(m_order.size());
}

quint64 ColourCache::colourings() const
{
    std::lock_guard lock(m_mutex);
    return m_colourings;
}

void ColourCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_order.clear();
    m_index.clear();
    m_bytes = 0;
}
