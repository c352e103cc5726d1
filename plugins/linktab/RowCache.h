// Whole rows of a table looked up by key, evicted strictly by age of entry.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "plugins/framework/DBValue.h"

class RowCache {
  public:
    using Row = std::vector<EDBValue>;

    // The row entered under `key`, or null. A hit does not make a row younger.
    const Row* Find(const std::string& key) const;
    // Enters `row` under `key` unless that key is held already. A cache of
    // `capacity` holds at most capacity - 1 rows: when the new key fills the
    // queue, the oldest row goes first. Capacities of 0 and 1 hold nothing.
    void Add(const std::string& key, Row row, int capacity);
    void Clear();
    std::size_t GetRowCount() const { return m_rows.size(); }

  private:
    std::deque<std::string> m_keys;
    std::map<std::string, Row> m_rows;
};
