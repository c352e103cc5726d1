// The current row of a server record set: the fields, one value per field,
// and the select list whose columns fill them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/framework/DBValue.h"
#include "plugins/framework/TableField.h"
#include "plugins/kovasrc/KovaColumns.h"

class KovaRow {
  public:
    // Starts over with `fields`, every value null.
    void Reset(std::vector<ETableField> fields);
    // Every value null.
    void Clear();

    // The select list: each column names the field it fills, -1 for none.
    void ClearSelect();
    void Select(std::string name, int field);
    void Select(const std::vector<KovaSelectColumn>& columns);
    std::size_t SelectSize() const { return m_selectNames.size(); }
    // The column names as the client library takes them; valid while the
    // select list stays as it is.
    std::vector<const char*> SelectNames() const;

    // Reads the select columns of the row `stream` is on into their fields;
    // `check` records each result.
    void Read(KV_STREAM stream, const std::function<int32_t(int32_t)>& check);

    const std::vector<ETableField>& fields() const { return m_fields; }
    std::size_t size() const { return m_values.size(); }
    bool Has(int index) const { return index >= 0 && index < static_cast<int>(m_values.size()); }
    // The value at `index`; null outside the fields.
    EDBValue At(int index) const { return Has(index) ? m_values[index] : EDBValue(); }
    EDBValue& operator[](int index) { return m_values[index]; }

  private:
    std::vector<ETableField> m_fields;
    std::vector<EDBValue> m_values;
    std::vector<std::string> m_selectNames;
    std::vector<int> m_selectFields;
};
