/*
 * Builds SQL text that picks records by identifier, writing each identifier through idLiteral so
 * that text values are quoted and missing ones become NULL.
 */
#include "viewer/core/SelectionSql.h"

#include "platform/projectdb/SqlText.h"
#include "viewer/mapcomponent/RecordSet.h"

namespace tractview::core {

std::string idLiteral(const std::string& value, bool isNull, bool textId) {
    if (isNull) {
        return "NULL";
    }
    // Doubling the quotes keeps a value such as O'Brien one literal.
    return textId ? projectdb::quoteText(value) : value;
}

std::string selectionSql(mapcomponent::RecordSet& selection, const std::string& dataset,
                         const std::string& idField, bool textId) {
    std::string list;
    // Starts at the first record, whatever the current one is.
    selection.moveFirst();
    for (; !selection.eof(); selection.moveNext()) {
        const auto field = selection.Fields(QString::fromStdString(idField));
        // A field the record lacks, or an invalid value, is written as NULL, so each record still
        // adds one list entry.
        const QVariant value = field ? field->Value() : QVariant();
        if (!list.empty()) {
            list += ",";
        }
        list += idLiteral(field ? field->valueAsString().toStdString() : std::string(),
                          !value.isValid(), textId);
    }
    // Rewinds so that callers find the selection at its first record again.
    selection.moveFirst();
    return "select * from " + dataset + " where [" + idField + "]" + " IN (" + list + ")";
}

std::string idEqualsExpression(const std::string& idField, const std::string& value, bool textId) {
    return idField + " = " + idLiteral(value, false, textId);
}

}  // namespace tractview::core
