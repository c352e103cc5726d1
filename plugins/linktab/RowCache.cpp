#include "plugins/linktab/RowCache.h"

const RowCache::Row* RowCache::Find(const std::string& key) const {
    auto found = m_rows.find(key);
    return found == m_rows.end() ? nullptr : &found->second;
}

void RowCache::Add(const std::string& key, Row row, int capacity) {
    // A capacity of 1 would take each new key off the queue at once and keep
    // its row for ever; holding nothing keeps the cache bounded.
    if (capacity <= 1 || m_rows.count(key))
        return;
    m_keys.push_back(key);
    if (m_keys.size() >= static_cast<std::size_t>(capacity)) {
        m_rows.erase(m_keys.front());
        m_keys.pop_front();
    }
    m_rows.emplace(key, std::move(row));
}

void RowCache::Clear() {
    m_keys.clear();
    m_rows.clear();
}
