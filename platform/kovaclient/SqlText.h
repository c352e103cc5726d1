// Pieces of statement text: quoted identifiers, name splitting, where-clause checking.
#pragma once

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <string_view>

namespace kova {

// The identifier in double quotes, with quotes inside doubled.
std::string quoteIdentifier(PGconn* pg, std::string_view name);

// "schema.table" or "table"; nothing when the name is empty, has an empty part or more
// than one dot.
struct TableName {
    std::optional<std::string> schema;
    std::string table;
};
std::optional<TableName> splitTableName(std::string_view name);

bool equalsIgnoringCase(std::string_view a, std::string_view b);

// True when the text, as a where clause placed inside parentheses, cannot close them or
// end the statement: parentheses balance outside quoted text, and there is no semicolon,
// comment or dollar quote outside it.
bool whereStaysInside(std::string_view where);

// True when the session reads a backslash in a plain string as text, which
// whereStaysInside assumes.
bool usesStandardStrings(PGconn* pg);

}  // namespace kova
