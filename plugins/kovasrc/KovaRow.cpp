/*
 * Fills the current row of a server record set from a client-library stream. Reset sets the fields
 * and makes every value null. Select builds a list that pairs column names with field indices.
 * Read walks that list and reads its i-th entry from stream column i+1 into the named field.
 * SelectNames hands the stored names to the client library as C strings.
 */
#include "plugins/kovasrc/KovaRow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Reads column `column` (1-based) of the current row as `field` says; a null
// column makes the value null.
int32_t ReadColumnValue(KV_STREAM stream, int16_t column, const ETableField& field,
                        EDBValue& value) {
    int32_t result = KV_SUCCESS;
    switch (field.m_type) {
        case eFieldTypeFixedText:
        case eFieldTypeVarText: {
            // The buffer holds the field length plus one for the terminator, and a negative length
            // gives a one-byte buffer.
            std::string text(static_cast<std::size_t>(std::max(field.m_length, 0L)) + 1, '\0');
            result = KV_stream_get_string(stream, column, text.data(), text.size());
            if (result >= 0) {
                // The text is cut at the first NUL and then trailing spaces are dropped, so "ab  "
                // becomes "ab". All spaces becomes "", since npos + 1 wraps to 0.
                text.resize(strnlen(text.data(), text.size()));
                text.erase(text.find_last_not_of(' ') + 1);
                value.SetString(std::move(text));
            }
            break;
        }
        // Numeric fields are read through the float call too, and both are stored as reals with 6
        // as the second argument.
        case eFieldTypeNumeric:
        case eFieldTypeSingle: {
            float number = 0;
            result = KV_stream_get_float(stream, column, &number);
            if (result >= 0)
                value.SetReal(number, 6);
            break;
        }
        case eFieldTypeInteger: {
            int32_t number = 0;
            result = KV_stream_get_integer(stream, column, &number);
            if (result >= 0)
                value.SetInteger(number);
            break;
        }
        case eFieldTypeSmallInteger: {
            int16_t number = 0;
            result = KV_stream_get_smallint(stream, column, &number);
            if (result >= 0)
                value.SetInteger(number);
            break;
        }
        case eFieldTypeDouble: {
            double number = 0;
            result = KV_stream_get_double(stream, column, &number);
            if (result >= 0)
                value.SetReal(number, 6);
            break;
        }
        case eFieldTypeDate: {
            std::tm date{};
            result = KV_stream_get_date(stream, column, &date);
            if (result >= 0) {
                char text[32];
                // The date is stored as YYYYMMDD. The year and month are adjusted from tm's
                // year-since-1900 and zero-based month, so year 124 and month 0 give "2024" and
                // "01".
                std::snprintf(text, sizeof text, "%04d%02d%02d", date.tm_year + 1900,
                              date.tm_mon + 1, date.tm_mday);
                value.SetDate(text);
            }
            break;
        }
        default:
            // Any other field type is left untouched and reported as success.
            return KV_SUCCESS;
    }
    // A KV_NULL_VALUE result makes the value null, whatever the branch above did.
    if (result == KV_NULL_VALUE)
        value.SetNull();
    return result;
}

}  // namespace

void KovaRow::Reset(std::vector<ETableField> fields) {
    m_fields = std::move(fields);
    m_values.assign(m_fields.size(), EDBValue());
}

void KovaRow::Clear() {
    for (EDBValue& value : m_values)
        value.SetNull();
}

void KovaRow::ClearSelect() {
    m_selectNames.clear();
    m_selectFields.clear();
}

void KovaRow::Select(std::string name, int field) {
    m_selectNames.push_back(std::move(name));
    m_selectFields.push_back(field);
}

void KovaRow::Select(const std::vector<KovaSelectColumn>& columns) {
    for (const KovaSelectColumn& column : columns)
        Select(column.name, column.field);
}

std::vector<const char*> KovaRow::SelectNames() const {
    std::vector<const char*> names;
    for (const std::string& name : m_selectNames)
        names.push_back(name.c_str());
    return names;
}

void KovaRow::Read(KV_STREAM stream, const std::function<int32_t(int32_t)>& check) {
    for (std::size_t i = 0; i < m_selectFields.size(); ++i) {
        const int field = m_selectFields[i];
        // Entries whose field is -1 or out of range are skipped but still use up their column
        // number, so later entries keep their columns. The value check returns is ignored.
        if (Has(field))
            check(ReadColumnValue(stream, static_cast<int16_t>(i + 1), m_fields[field],
                                  m_values[field]));
    }
}
