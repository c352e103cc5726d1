// Turning a value a user typed (or a program gave) into what a field can store,
// refusing what the field would change or cut short.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dbase/DbaseField.h"
#include "platform/dbase/DbaseValue.h"

namespace tractview::dbase {

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// YYYY-MM-DD, YYYY/MM/DD or YYYYMMDD naming a real calendar day.
std::optional<CalendarDate> parseDate(std::string_view text);

// The date as YYYY-MM-DD, the form this layer hands dates out in.
std::string dateText(const CalendarDate& date);

// The value as `field` stores it: a whole number for integer fields, a real
// number for real fields, YYYY-MM-DD text for dates, text for text fields, and
// null for null or blank input. Text is measured in `encoding` (the table's
// code page; empty means UTF-8 bytes as they are). Throws DbaseError naming
// the field when the value is not of the field's kind, cannot be written in
// the code page, or does not fit the field's width.
DbaseValue valueForField(const DbaseField& field, const DbaseValue& value,
                         const std::string& encoding);

}  // namespace tractview::dbase
