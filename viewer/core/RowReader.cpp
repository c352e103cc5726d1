/*
 * Reads fields of the current record through the record set's field accessors and applies the null
 * default that each kind of field takes. Every read, and opening a record set, runs inside
 * converted, so engine failures surface as AppErrors.
 */
#include "viewer/core/RowReader.h"

#include <cmath>
#include <limits>

#include "platform/projectdb/Database.h"
#include "platform/projectdb/DatabaseError.h"
#include "viewer/core/AppError.h"

namespace tractview::core {

namespace {

// Engine errors carry no number of their own; they become AppErrors at this one place.
template <class F>
auto converted(F&& read) {
    try {
        return read();
    } catch (const projectdb::DatabaseError& e) {
        const std::string what = e.what();
        // Only the exact message "Type mismatch" gets its own number; any other engine error gets
        // the general database number, with its text kept.
        throw AppError(what == "Type mismatch" ? err::TypeMismatch : err::DatabaseError, what);
    }
}

}  // namespace

bool RowReader::isNull(std::string_view field) const {
    return converted([&] { return records_.field(field).isNull(); });
}

std::string RowReader::text(std::string_view field) const {
    return converted([&] { return records_.field(field).text(); });
}

long RowReader::integer(std::string_view field, long whenNull) const {
    return converted([&] {
        const auto value = records_.field(field).integer();
        if (!value) {
            return whenNull;
        }
        // A value outside long's range throws Overflow; converted catches only engine errors, so
        // this AppError passes through unchanged.
        if (*value < std::numeric_limits<long>::min() || *value > std::numeric_limits<long>::max())
            throw AppError(6, "Overflow");
        return long(*value);
    });
}

double RowReader::number(std::string_view field, double whenNull) const {
    // A null number gives whenNull, 0 by default.
    return converted([&] { return records_.field(field).number().value_or(whenNull); });
}

bool RowReader::yes(std::string_view field) const {
    // A null boolean counts as no.
    return converted([&] { return records_.field(field).boolean().value_or(false); });
}

projectdb::RecordSet openRecords(projectdb::Database& db, const std::string& sql) {
    return converted([&] { return db.openRecordSet(sql); });
}

}  // namespace tractview::core
