// Select statements from a query construct, a column list and spatial filters. Every
// name is looked up in the catalog and quoted; only the caller's where clause is text
// of the caller's own, and it must stay inside its parentheses.
#pragma once

#include <string>
#include <vector>

#include "platform/kovaclient/Catalog.h"

namespace kova {

struct QueryTable {
    std::string given;  // the name as the construct gave it
    TableInfo info;
};

// One column of the caller's select list.
struct QueryColumn {
    size_t table = 0;
    size_t column = 0;  // index into tables[table].info.columns
    std::string expression;
    Wire wire = Wire::Text;
    int32_t srid = 0;  // geometry columns
};

struct QueryFilter {
    size_t table = 0;
    std::string geometry;  // qualified, quoted column
    int32_t srid = 0;      // the column's
    std::string ewkb;      // the search shape
    int32_t shapeSrid = 0;
    int32_t method = 0;
    bool truth = true;
};

// Annotation rides along as hidden columns after the caller's when the first geometry
// column selected belongs to an annotated layer.
struct QueryAnnotation {
    int column = -1;  // the caller's column (0-based) whose shapes carry it
    size_t table = 0;
    std::string layerColumn;
};
constexpr int kAnnotationColumns = 8;

struct Query {
    std::vector<QueryTable> tables;
    std::vector<QueryColumn> columns;
    std::string where;
    std::vector<QueryFilter> filters;
    bool allFiltersMustMatch = true;
    QueryAnnotation annotation;
    bool byRowId = false;  // only the row of the first table whose key is rowId
    int32_t rowId = 0;
};

int32_t resolveTables(KV_Connection& c, KV_ERROR& error, const KV_SQL_CONSTRUCT& construct,
                      std::vector<QueryTable>& tables);
int32_t resolveTables(KV_Connection& c, KV_ERROR& error, const std::vector<std::string>& names,
                      std::vector<QueryTable>& tables);

// The table of a query that a name given by the caller means, or nothing.
const QueryTable* findQueryTable(const std::vector<QueryTable>& tables, std::string_view name);

// "column", "table.column" or "schema.table.column"; KV_ROW_ID names the table's key,
// and with allowFid "<spatial column>.fid" does too.
int32_t resolveColumn(KV_Connection& c, KV_ERROR& error, const std::vector<QueryTable>& tables,
                      std::string_view reference, bool allowFid, QueryColumn& column);

// Columns may be empty when only the tables and the where clause matter.
int32_t defineQuery(KV_Connection& c, KV_ERROR& error, std::vector<QueryTable> tables,
                    const std::vector<std::string>& columns, const char* where, Query& query);

// The FROM and WHERE part shared by selects and statistics; adds its parameters.
std::string fromAndWhere(KV_Connection& c, const Query& query, std::vector<Param>& params);

// The whole select; hidden annotation columns last.
std::string selectStatement(KV_Connection& c, const Query& query, std::vector<Param>& params);

}  // namespace kova
