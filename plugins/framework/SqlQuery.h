// A where clause, parsed once and evaluated against one record at a time.
//
// The clause language: comparisons (= <> != < <= > >=), AND, OR, NOT,
// parentheses, [NOT] LIKE with % and _, [NOT] IN (list), [NOT] BETWEEN a AND b,
// IS [NOT] NULL, numbers, 'quoted strings' ('' for a quote), and field names
// plain, "double-quoted" or [bracketed]. Keywords are case-insensitive.
// Comparisons with a null value are unknown, and an unknown result does not
// select the record, as in SQL.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/framework/DBValue.h"

class SqlQuery {
  public:
    // Reads the named field of the current record; false when the record has
    // no such field (the value then counts as null).
    using FieldReader = std::function<bool(const std::string& field, EDBValue& value)>;

    // Deeper nesting of parentheses and NOT is refused.
    static constexpr int kMaxDepth = 64;

    SqlQuery();
    ~SqlQuery();
    SqlQuery(SqlQuery&&) noexcept;
    SqlQuery& operator=(SqlQuery&&) noexcept;

    // Parses `clause`; on failure the query is empty and GetError() tells why.
    bool Parse(std::string_view clause);
    const std::string& GetError() const { return m_error; }
    bool IsParsed() const { return m_root != nullptr; }

    // True when the current record satisfies the clause.
    bool EvaluateExpression(const FieldReader& reader) const;

    // Every field name the clause reads, in order of first use.
    std::vector<std::string> GetFieldNames() const;

    // When the whole clause is `idField = n` or `idField IN (n1, n2, ...)`,
    // gives the record numbers in the order written, so that a caller can
    // visit them directly instead of testing every record.
    bool GetOrderedIds(std::string_view idField, std::vector<long>& ids) const;

    struct Node;

  private:
    std::unique_ptr<Node> m_root;
    std::string m_error;
};
