/*
 * Fills the KV_ERROR record that calls report through. setError resets the record and sets the
 * code and the library's fixed message from messageFor. When a libpq result is given, it also
 * stores the result's SQLSTATE, the packed integer form of that state, and the server's primary
 * and detail text. setErrorText is the variant for failures that arrive only as text, and
 * codeForSqlState turns a server SQLSTATE into a library code. Every text goes through copyText,
 * so each buffer stays terminated and overlong text is cut to fit.
 */
#include "platform/kovaclient/ErrorRecord.h"

#include <cstring>
#include <string>

namespace kova {
namespace {

// KV_SUCCESS gives an empty message. KV_FAILURE and any code not listed here fall to the default
// server text.
const char* messageFor(int32_t code) {
    switch (code) {
        case KV_SUCCESS:
            return "";
        case KV_INVALID_POINTER:
            return "A required argument is missing";
        case KV_NO_MEMORY:
            return "A size beyond the library's limits was asked for";
        case KV_FINISHED:
            return "No more rows";
        case KV_NO_ACCESS:
            return "The user lacks the privilege for this operation";
        case KV_INVALID_ARGUMENT:
            return "An argument is malformed";
        case KV_INVALID_WHERE:
            return "The where clause reaches outside itself";
        case KV_LOGIN_REFUSED:
            return "The server refused the login";
        case KV_SERVER_UNREACHABLE:
            return "No server answers at this host and instance";
        case KV_DATABASE_UNKNOWN:
            return "The database does not exist";
        case KV_CONNECTION_LOST:
            return "The connection to the server was lost";
        case KV_TABLE_NOT_FOUND:
            return "The table does not exist";
        case KV_LAYER_NOT_FOUND:
            return "The table has no such spatial column";
        case KV_STREAM_STATE:
            return "The call does not fit the stream's state";
        case KV_COLUMN_NOT_FOUND:
            return "The column does not exist";
        case KV_COLUMN_TYPE:
            return "The column cannot be read as this type";
        case KV_NO_ROW_ID:
            return "The table has no integer key";
        case KV_SQL_ERROR:
            return "The server refused the statement";
        case KV_DATA_ERROR:
            return "The server cannot take or give this value";
        case KV_CONSTRAINT:
            return "A constraint of the table was violated";
        case KV_TRANSACTION_STATE:
            return "The transaction cannot go on";
        case KV_INVALID_SHAPE:
            return "The shape is malformed";
        case KV_TOO_MANY_POINTS:
            return "The shape would have too many points";
        case KV_NOT_SIMPLE:
            return "The line crosses itself";
        case KV_ROW_NOT_FOUND:
            return "No row has this row id";
        case KV_RESOURCES:
            return "The server ran out of resources";
        case KV_CANCELED:
            return "The statement was canceled";
        case KV_INVALID_SEARCH_METHOD:
            return "Unknown search method";
        case KV_NOT_REGISTERED:
            return "The table is not registered";
        case KV_NO_ANNOTATION:
            return "The shape carries no annotation";
        case KV_NULL_VALUE:
            return "The value is null";
        case KV_TRUNCATED:
            return "The text was cut to the buffer";
        default:
            return "The server reported an error";
    }
}

}  // namespace

bool copyText(char* target, size_t size, std::string_view text) {
    // With no room even for a terminator, nothing is written, and that counts as whole only for
    // empty text.
    if (size == 0) {
        return text.empty();
    }
    // One byte is kept for the terminator. Size 4 with "abcdef" copies "abc", ends it and answers
    // false, while "abc" fits exactly and answers true.
    const size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
    return n == text.size();
}

void clearError(KV_ERROR& error) {
    error = KV_ERROR{};
}

int32_t packSqlState(std::string_view sqlstate) {
    // Any length but five packs to 0, and setError stores that as ext_code.
    if (sqlstate.size() != 5) {
        return 0;
    }
    int32_t packed = 0;
    for (int i = 0; i < 5; ++i) {
        // Worked example: "42P01" gives 4, 2, 32, 0 and 1 at shifts 0, 6, 12, 18 and 24, so 4 +
        // 128 + 131072 + 16777216 = 16908420.
        packed |= ((sqlstate[i] - '0') & 0x3F) << (6 * i);
    }
    return packed;
}

int32_t codeForSqlState(std::string_view s) {
    if (s.size() != 5) {
        return KV_FAILURE;
    }
    static const struct {
        const char* state;
        int32_t code;
    } exact[] = {
        {"42501", KV_NO_ACCESS},        {"42P01", KV_TABLE_NOT_FOUND},
        {"42703", KV_COLUMN_NOT_FOUND}, {"3D000", KV_DATABASE_UNKNOWN},
        {"57014", KV_CANCELED},         {"57P01", KV_CONNECTION_LOST},
        {"57P02", KV_CONNECTION_LOST},  {"57P03", KV_CONNECTION_LOST},
        {"34000", KV_STREAM_STATE},     {"24000", KV_STREAM_STATE},
    };
    // Exact states are tried before classes, so 42501 answers KV_NO_ACCESS rather than class 42's
    // KV_SQL_ERROR; entries must keep this order.
    for (const auto& e : exact) {
        if (s == e.state) {
            return e.code;
        }
    }
    static const struct {
        const char* cls;
        int32_t code;
    } classes[] = {
        {"08", KV_CONNECTION_LOST},   {"28", KV_LOGIN_REFUSED}, {"42", KV_SQL_ERROR},
        {"22", KV_DATA_ERROR},        {"23", KV_CONSTRAINT},    {"25", KV_TRANSACTION_STATE},
        {"40", KV_TRANSACTION_STATE}, {"53", KV_RESOURCES},     {"54", KV_RESOURCES},
    };
    // Classes match on the first two characters: 42601 has no exact entry and answers
    // KV_SQL_ERROR, while a class listed nowhere, such as 57000, answers KV_FAILURE.
    for (const auto& c : classes) {
        if (s.substr(0, 2) == c.cls) {
            return c.code;
        }
    }
    return KV_FAILURE;
}

int32_t setError(KV_ERROR& error, int32_t code, const PGresult* result) {
    // The whole record is reset so that a sqlstate, ext_code or database message from an earlier
    // error never survives into this one.
    clearError(error);
    error.code = code;
    copyText(error.message, sizeof error.message, messageFor(code));
    if (result != nullptr) {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        if (state != nullptr) {
            copyText(error.sqlstate, sizeof error.sqlstate, state);
            error.ext_code = packSqlState(state);
        }
        // The detail goes on a new line only after a primary text. Either part may be missing, a
        // result with neither leaves sql_message empty, and the joined text is cut to the buffer
        // without a warning.
        std::string text;
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) {
            text = primary;
        }
        if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)) {
            text += text.empty() ? "" : "\n";
            text += detail;
        }
        copyText(error.sql_message, sizeof error.sql_message, text);
    }
    return code;
}

int32_t setErrorText(KV_ERROR& error, int32_t code, std::string_view sqlMessage) {
    // With no result, sqlstate stays empty and ext_code stays 0.
    setError(error, code);
    // Trailing newlines and spaces are dropped, so the stored message ends on its last word.
    while (!sqlMessage.empty() && (sqlMessage.back() == '\n' || sqlMessage.back() == ' ')) {
        sqlMessage.remove_suffix(1);
    }
    copyText(error.sql_message, sizeof error.sql_message, sqlMessage);
    return code;
}

}  // namespace kova
