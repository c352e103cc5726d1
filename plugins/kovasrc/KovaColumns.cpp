/*
 * Turns a server table's column descriptions into framework fields, select-list entries and,
 * optionally, edit columns. FieldForColumn maps each server column type to a field type and sizes.
 * DescribeColumns walks every described column: it routes the spatial column to the caller's shape
 * field and gives blob columns no field. It adds exactly one select entry, and one edit entry when
 * asked, per column, so list positions follow server column order.
 */
#include "plugins/kovasrc/KovaColumns.h"

#include <cstring>

#include "plugins/framework/TextCompare.h"

ETableField FieldForColumn(const KV_COLUMN_DEF& column) {
    // The name buffer may be full with no terminator, so strnlen caps the read at KV_MAX_NAME_LEN.
    const std::string name(column.column_name, strnlen(column.column_name, KV_MAX_NAME_LEN));
    const int size = column.size;
    const int scale = column.decimal_digits;
    // Numeric kinds get fixed sizes whatever the server reports. Strings and unknown kinds take
    // the server size, and dates keep it only as their second size.
    switch (column.sde_type) {
        case KV_SMALLINT_TYPE:
            return {name, eFieldTypeSmallInteger, 8, 8, scale};
        case KV_INTEGER_TYPE:
            return {name, eFieldTypeInteger, 12, 12, scale};
        case KV_FLOAT_TYPE:
            return {name, eFieldTypeSingle, 16, 12, scale};
        case KV_DOUBLE_TYPE:
            return {name, eFieldTypeDouble, 16, 12, scale};
        case KV_STRING_TYPE:
            return {name, eFieldTypeFixedText, size, size, scale};
        case KV_DATE_TYPE:
            return {name, eFieldTypeDate, 6, size, scale};
        case KV_SHAPE_TYPE:
            return {name, eFieldTypeInteger, size, size, scale};
        default:
            return {name, eFieldTypeUnknown, size, size, scale};
    }
}

namespace {

// Release 3.0.2 does not describe row-id kinds: every column is written there.
bool IsRowIdByServer([[maybe_unused]] const KV_COLUMN_DEF& column) {
#if KOVACLIENT_RELEASE >= 80
    // Only release 8.0 and later report which row-id columns the server maintains.
    return column.row_id_type == KV_ROWID_BY_SERVER;
#else
    return false;
#endif
}

}  // namespace

int32_t DescribeColumns(KovaConnection& connection, const std::string& table,
                        const std::string& fieldPrefix, const std::string& spatialColumn,
                        const ETableField& shapeField, std::vector<ETableField>& fields,
                        std::vector<KovaSelectColumn>& select, int* spatialPosition,
                        std::vector<KovaEditColumn>* editColumns) {
    int16_t count = 0;
    KV_COLUMN_DEF* columns = nullptr;
    const int32_t result = connection.Record(
        KV_table_describe(connection.GetHandle(), table.c_str(), &count, &columns));
    // On failure nothing is appended and nothing is freed.
    if (result != KV_SUCCESS)
        return result;
    for (int16_t i = 0; i < count; ++i) {
        ETableField field = FieldForColumn(columns[i]);
        KovaSelectColumn entry{table + "." + field.m_name, -1};
        KovaEditColumn edit{field.m_name, -1, IsRowIdByServer(columns[i])};
        // The match ignores case, and an empty spatial column matches nothing. The select entry
        // keeps field -1 while the edit entry points at the shape field. For example, with 5
        // entries already in select and the spatial column third in this table, the position
        // becomes 7.
        if (!spatialColumn.empty() && EqualsIgnoreCase(field.m_name, spatialColumn)) {
            edit.field = static_cast<int>(fields.size());
            fields.push_back(shapeField);
            if (spatialPosition)
                *spatialPosition = static_cast<int>(select.size());
        } else if (columns[i].sde_type != KV_BLOB_TYPE) {
            // With prefix "R_" and column "NAME", the field and its alias both become "R_NAME".
            field.m_name = fieldPrefix + field.m_name;
            field.m_alias = field.m_name;
            // Indexes count on from the fields already in the list, so several tables can share
            // one list.
            entry.field = edit.field = static_cast<int>(fields.size());
            fields.push_back(std::move(field));
        }
        select.push_back(std::move(entry));
        if (editColumns)
            editColumns->push_back(std::move(edit));
    }
    KV_table_free_descriptions(columns);
    return KV_SUCCESS;
}
