#include "plugins/linktab/ColumnReader.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr SQLLEN kBinaryChunk = 1024;
constexpr std::size_t kBinaryGrowth = 10240;

bool Succeeded(SQLRETURN result) {
    return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO;
}

// Approximate columns report no meaningful decimal digits; their values keep
// every digit instead of being rounded to whole numbers.
int RealDecimals(const ETableField& field) {
    bool approximate = field.m_type == eFieldTypeSingle || field.m_type == eFieldTypeDouble;
    return approximate && field.m_scale <= 0 ? -1 : field.m_scale;
}

// Reads a fixed-size C type; `make` turns the fetched number into a value.
template <class Number, class Make>
ColumnRead ReadFixed(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, Make make,
                     EDBValue& value) {
    Number number{};
    SQLLEN indicator = 0;
    SQLRETURN result = SQLGetData(statement, column, cType, &number, sizeof number, &indicator);
    // One assignment per value read: this runs for every value of a scan.
    if (Succeeded(result) && indicator != SQL_NULL_DATA) {
        value = make(number);
        return ColumnRead::kRead;
    }
    value.SetNull();
    if (result == SQL_NO_DATA_FOUND)
        return ColumnRead::kAlreadyRead;
    return Succeeded(result) ? ColumnRead::kRead : ColumnRead::kFailed;
}

ColumnRead ReadText(SQLHSTMT statement, SQLUSMALLINT column, const ETableField& field,
                    EDBValue& value) {
    // The length is the octet length of the column's own C type, which for a
    // date is shorter than its text: the larger of it and the column size
    // holds the whole text. A driver that gives neither gets the largest buffer.
    long longest = std::max<long>(field.m_length, field.m_precision);
    long size = longest > 0 ? std::min<long>(longest + 1, kMaxTextLength + 1) : kMaxTextLength + 1;
    char buffer[kMaxTextLength + 1];
    SQLLEN indicator = 0;
    SQLRETURN result = SQLGetData(statement, column, SQL_C_CHAR, buffer, size, &indicator);
    if (Succeeded(result) && indicator != SQL_NULL_DATA) {
        SQLLEN length = indicator >= 0 && indicator < size ? indicator : size - 1;
        value.SetString(std::string(buffer, static_cast<std::size_t>(length)));
        return ColumnRead::kRead;
    }
    value.SetNull();
    if (result == SQL_NO_DATA_FOUND)
        return ColumnRead::kAlreadyRead;
    return Succeeded(result) ? ColumnRead::kRead : ColumnRead::kFailed;
}

ColumnRead ReadBinary(SQLHSTMT statement, SQLUSMALLINT column, EDBValue& value) {
    value.SetNull();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kBinaryGrowth);
    std::uint8_t chunk[kBinaryChunk];
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        SQLRETURN result =
            SQLGetData(statement, column, SQL_C_BINARY, chunk, kBinaryChunk, &indicator);
        if (result == SQL_NO_DATA_FOUND) {
            if (first)
                return ColumnRead::kAlreadyRead;
            break;  // the previous chunk ended exactly at the value's end
        }
        if (!Succeeded(result))
            return first ? ColumnRead::kFailed : ColumnRead::kBroken;
        if (indicator == SQL_NULL_DATA)
            return ColumnRead::kRead;
        SQLLEN delivered =
            indicator == SQL_NO_TOTAL || indicator > kBinaryChunk ? kBinaryChunk : indicator;
        if (delivered > 0) {
            if (bytes.size() + static_cast<std::size_t>(delivered) > bytes.capacity())
                bytes.reserve(bytes.capacity() + kBinaryGrowth);
            bytes.insert(bytes.end(), chunk, chunk + delivered);
        }
        if (result == SQL_SUCCESS)
            break;
    }
    value.SetBlob(std::move(bytes));
    return ColumnRead::kRead;
}

}  // namespace

EFieldTypeEnum FieldTypeOfSqlType(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_CHAR:
            return eFieldTypeFixedText;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return eFieldTypeNumeric;
        case SQL_INTEGER:
            return eFieldTypeInteger;
        case SQL_SMALLINT:
            return eFieldTypeSmallInteger;
        case SQL_REAL:
            return eFieldTypeSingle;
        // ODBC defines FLOAT as double precision: reading it as a single real
        // would lose digits.
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return eFieldTypeDouble;
        case SQL_DATE:
            return eFieldTypeDate;
        case SQL_BIT:
            return eFieldTypeBoolean;
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
            return eFieldTypeVarText;
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return eFieldTypeBinary;
        default:
            return eFieldTypeUnknown;
    }
}

bool IsCacheableFieldType(EFieldTypeEnum type) {
    switch (type) {
        case eFieldTypeFixedText:
        case eFieldTypeNumeric:
        case eFieldTypeInteger:
        case eFieldTypeSmallInteger:
        case eFieldTypeSingle:
        case eFieldTypeDouble:
        case eFieldTypeBoolean:
        case eFieldTypeVarText:
            return true;
        default:
            return false;
    }
}

ColumnRead ReadColumn(SQLHSTMT statement, SQLUSMALLINT column, const ETableField& field,
                      EDBValue& value) {
    int decimals = RealDecimals(field);
    switch (field.m_type) {
        case eFieldTypeNumeric:
        case eFieldTypeDouble:
            return ReadFixed<SQLDOUBLE>(
                statement, column, SQL_C_DOUBLE,
                [decimals](SQLDOUBLE n) { return EDBValue::Real(n, decimals); }, value);
        case eFieldTypeInteger:
            return ReadFixed<SQLINTEGER>(
                statement, column, SQL_C_SLONG, [](SQLINTEGER n) { return EDBValue::Integer(n); },
                value);
        case eFieldTypeSmallInteger:
            return ReadFixed<SQLSMALLINT>(
                statement, column, SQL_C_SSHORT, [](SQLSMALLINT n) { return EDBValue::Integer(n); },
                value);
        case eFieldTypeSingle:
            return ReadFixed<SQLREAL>(
                statement, column, SQL_C_FLOAT,
                [decimals](SQLREAL n) { return EDBValue::Real(n, decimals); }, value);
        case eFieldTypeBoolean:
            return ReadFixed<SQLCHAR>(
                statement, column, SQL_C_UTINYINT,
                [](SQLCHAR n) { return EDBValue::Boolean(n != 0); }, value);
        case eFieldTypeBinary:
            return ReadBinary(statement, column, value);
        case eFieldTypeFixedText:
        case eFieldTypeDate:
        case eFieldTypeVarText:
            return ReadText(statement, column, field, value);
        default:
            value.SetNull();
            return ColumnRead::kFailed;
    }
}
