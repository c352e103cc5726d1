// The texts that pick a layer's records by their identifier: the table window's
// record source for a selection, and the expression that finds one feature.
#pragma once

#include <string>

namespace mapcomponent {
class RecordSet;
}

namespace tractview::core {

// The value as the expression writes it: in single quotes (inner ones doubled) for a
// text identifier, as it stands otherwise; NULL for a missing value.
std::string idLiteral(const std::string& value, bool isNull, bool textId);

// "select * from " + dataset + " where [" + idField + "] IN (" + the selection's
// identifiers joined by "," + ")". Reads the selection from its first record and
// leaves it there again.
std::string selectionSql(mapcomponent::RecordSet& selection, const std::string& dataset,
                         const std::string& idField, bool textId);

// idField + " = " + the identifier written as idLiteral does.
std::string idEqualsExpression(const std::string& idField, const std::string& value, bool textId);

}  // namespace tractview::core
