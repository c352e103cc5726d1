/*
 * Turns the values of the current ODBC row into framework values. TransferOf picks, from a field's
 * type, the C type and buffer size to ask the driver for. ReadColumn fetches one column with
 * SQLGetData into a stack buffer of the largest such size and passes it to ValueFromBuffer, which
 * callers filling their own buffers can also use. Binary columns skip both and are read in chunks
 * by ReadBinary. A column fetched once for a row gives kAlreadyRead when asked again.
 */
#include "plugins/linktab/ColumnReader.h"

#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each SQLGetData call for a binary value delivers at most this many bytes, and the byte vector
// grows in kBinaryGrowth steps as chunks arrive.
constexpr SQLLEN kBinaryChunk = 1024;
constexpr std::size_t kBinaryGrowth = 10240;

// SQL_SUCCESS_WITH_INFO counts too; for SQLGetData it marks a value cut to the buffer, which is
// how ReadBinary knows more chunks follow.
bool Succeeded(SQLRETURN result) {
    return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO;
}

// Approximate columns report no meaningful decimal digits; their values keep
// every digit instead of being rounded to whole numbers.
int RealDecimals(const ETableField& field) {
    // A double column reporting scale 0 gives -1 and keeps all digits, while a numeric column of
    // scale 0 gives 0 and one of scale 2 gives 2.
    bool approximate = field.m_type == eFieldTypeSingle || field.m_type == eFieldTypeDouble;
    return approximate && field.m_scale <= 0 ? -1 : field.m_scale;
}

template <class Number>
Number Load(const void* buffer) {
    Number number;
    std::memcpy(&number, buffer, sizeof number);
    return number;
}

ColumnRead ReadBinary(SQLHSTMT statement, SQLUSMALLINT column, EDBValue& value) {
    value.SetNull();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kBinaryGrowth);
    std::uint8_t chunk[kBinaryChunk];
    // For a 2500-byte value the indicator reads 2500, 1476 and 452 on three calls, delivering
    // 1024, 1024 and 452 bytes; the first two return SQL_SUCCESS_WITH_INFO, the last SQL_SUCCESS
    // ends the loop with all 2500 bytes.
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
        // The indicator is the length still left, or SQL_NO_TOTAL when unknown; whenever it
        // exceeds the chunk, a full chunk was delivered.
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

std::optional<ColumnTransfer> TransferOf(const ETableField& field) {
    switch (field.m_type) {
        case eFieldTypeNumeric:
        case eFieldTypeDouble:
            // Numeric and decimal values are fetched as doubles, so digits beyond a double's
            // precision are lost.
            return ColumnTransfer{SQL_C_DOUBLE, sizeof(SQLDOUBLE)};
        case eFieldTypeInteger:
            return ColumnTransfer{SQL_C_SLONG, sizeof(SQLINTEGER)};
        case eFieldTypeSmallInteger:
            return ColumnTransfer{SQL_C_SSHORT, sizeof(SQLSMALLINT)};
        case eFieldTypeSingle:
            return ColumnTransfer{SQL_C_FLOAT, sizeof(SQLREAL)};
        case eFieldTypeBoolean:
            return ColumnTransfer{SQL_C_UTINYINT, sizeof(SQLCHAR)};
        case eFieldTypeFixedText:
        case eFieldTypeDate:
        case eFieldTypeVarText: {
            // The length is the octet length of the column's own C type, which for a
            // date is shorter than its text: the larger of it and the column size
            // holds the whole text. A driver that gives neither gets the largest buffer.
            const long longest = std::max<long>(field.m_length, field.m_precision);
            return ColumnTransfer{SQL_C_CHAR, longest > 0
                                                  ? std::min<long>(longest + 1, kMaxTextLength + 1)
                                                  : kMaxTextLength + 1};
        }
        default:
            return std::nullopt;
    }
}

void ValueFromBuffer(const ETableField& field, const ColumnTransfer& transfer, const void* buffer,
                     SQLLEN indicator, EDBValue& value) {
    if (indicator == SQL_NULL_DATA) {
        value.SetNull();
        return;
    }
    // One assignment per value read: this runs for every value of a scan.
    switch (transfer.cType) {
        case SQL_C_DOUBLE:
            value = EDBValue::Real(Load<SQLDOUBLE>(buffer), RealDecimals(field));
            return;
        case SQL_C_SLONG:
            value = EDBValue::Integer(Load<SQLINTEGER>(buffer));
            return;
        case SQL_C_SSHORT:
            value = EDBValue::Integer(Load<SQLSMALLINT>(buffer));
            return;
        case SQL_C_FLOAT:
            value = EDBValue::Real(Load<SQLREAL>(buffer), RealDecimals(field));
            return;
        case SQL_C_UTINYINT:
            value = EDBValue::Boolean(Load<SQLCHAR>(buffer) != 0);
            return;
        default: {
            // A text longer than the buffer was cut to fit it, with its terminator.
            const SQLLEN length =
                indicator >= 0 && indicator < transfer.size ? indicator : transfer.size - 1;
            value.SetString(
                std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(length)));
        }
    }
}

ColumnRead ReadColumn(SQLHSTMT statement, SQLUSMALLINT column, const ETableField& field,
                      EDBValue& value) {
    if (field.m_type == eFieldTypeBinary)
        return ReadBinary(statement, column, value);
    const std::optional<ColumnTransfer> transfer = TransferOf(field);
    if (!transfer) {
        value.SetNull();
        return ColumnRead::kFailed;
    }
    // Sized for the largest transfer TransferOf gives and aligned for the widest number the driver
    // stores into it.
    alignas(SQLDOUBLE) char buffer[kMaxTextLength + 1];
    SQLLEN indicator = 0;
    SQLRETURN result =
        SQLGetData(statement, column, transfer->cType, buffer, transfer->size, &indicator);
    if (Succeeded(result)) {
        ValueFromBuffer(field, *transfer, buffer, indicator, value);
        return ColumnRead::kRead;
    }
    value.SetNull();
    // SQL_NO_DATA_FOUND here means the column was already fetched for this row, so the caller can
    // tell it from an error.
    return result == SQL_NO_DATA_FOUND ? ColumnRead::kAlreadyRead : ColumnRead::kFailed;
}
