// Writes the records of a record set as CSV or as a GeoJSON feature collection.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "plugins/framework/RecordSet.h"
#include "plugins/framework/TableField.h"

// Walks `recordSet` from its first record, writing at most `limit` records
// (all when negative). Shape fields are written as WKT (CSV) or as the
// feature's geometry (GeoJSON). Answers the number of records written.
long WriteRecords(ERecordSet& recordSet, const std::vector<ETableField>& fields,
                  const std::string& format, long limit, std::ostream& out);
