// How the columns of an ODBC result become framework fields and values.
#pragma once

#include <sql.h>

#include <optional>

#include "plugins/framework/DBValue.h"
#include "plugins/framework/TableField.h"

// The field type a column of this ODBC SQL type gets; unknown for types the
// framework has no kind for (time, timestamp, fixed binary, big integers...).
EFieldTypeEnum FieldTypeOfSqlType(SQLSMALLINT sqlType);

// Whether rows holding this field type can be kept in a table's row cache.
bool IsCacheableFieldType(EFieldTypeEnum type);

// Longest text a column read hands out; longer values are cut.
inline constexpr int kMaxTextLength = 1023;

enum class ColumnRead {
    kRead,         // the value is set (null for an SQL NULL)
    kAlreadyRead,  // the driver has handed this column out for this record already
    kFailed,       // the driver reported an error; the value is null
    kBroken,       // a binary value failed after its first chunk; the value is null
};

// How the values of a field that is not binary come from the driver: the C
// type asked for and the size of the buffer that receives one value.
struct ColumnTransfer {
    SQLSMALLINT cType = 0;
    SQLLEN size = 0;  // at most kMaxTextLength + 1
};

// Nothing for binary fields (read in chunks) and types outside 1 to 10.
std::optional<ColumnTransfer> TransferOf(const ETableField& field);

// `value` from a buffer the driver filled as TransferOf(field) says, with the
// length or null indicator it gave.
void ValueFromBuffer(const ETableField& field, const ColumnTransfer& transfer, const void* buffer,
                     SQLLEN indicator, EDBValue& value);

// Reads column `column` (1-based) of the current row with SQLGetData, fetched
// as `field`'s type prescribes (its length and precision size text buffers,
// its scale gives the decimal places of reals). Types outside 1 to 10 give kFailed.
ColumnRead ReadColumn(SQLHSTMT statement, SQLUSMALLINT column, const ETableField& field,
                      EDBValue& value);
