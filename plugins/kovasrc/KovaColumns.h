// The columns of a server table as the framework sees them: fields typed from
// the server's column types, and the select list that reads them.
#pragma once

#include <string>
#include <vector>

#include "plugins/framework/TableField.h"
#include "plugins/kovasrc/KovaConnection.h"

// The field a described column becomes (blob columns become none: the caller skips them).
ETableField FieldForColumn(const KV_COLUMN_DEF& column);

// One described column of a select list.
struct KovaSelectColumn {
    std::string name;  // "<table>.<column>"
    int field = -1;    // index of the field it fills; -1 for blobs and the shape column
};

// One described column as an insert or update writes it.
struct KovaEditColumn {
    std::string name;       // the short column name
    int field = -1;         // the field it is written from (the shape field for the
                            // spatial column); -1 for blobs, which are never written
    bool byServer = false;  // the server assigns its values (a row id it maintains)
};

// Describes `table` and appends its columns: fields (named `fieldPrefix` +
// column name) and select-list entries, and edit columns when `editColumns`
// is given. The column named `spatialColumn` becomes `shapeField` instead of
// a field of its own, and its select position is stored in `spatialPosition`
// (0-based). Answers the client library result.
int32_t DescribeColumns(KovaConnection& connection, const std::string& table,
                        const std::string& fieldPrefix, const std::string& spatialColumn,
                        const ETableField& shapeField, std::vector<ETableField>& fields,
                        std::vector<KovaSelectColumn>& select, int* spatialPosition,
                        std::vector<KovaEditColumn>* editColumns = nullptr);
