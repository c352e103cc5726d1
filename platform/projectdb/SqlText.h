// SQL text: the dialect project databases were written for, and quoting.
#pragma once

#include <string>
#include <string_view>

namespace tractview::projectdb {

// Project databases come with queries written for an engine in which double
// quotes delimit text, as single quotes do, and square brackets delimit names.
// Turns each double-quoted text into a single-quoted one, so that
// layername="SHCU-01" compares with the text even when a column has that name.
// Single-quoted texts and bracketed names pass unchanged, as does a text left
// open (the engine then reports it).
std::string toSqliteDialect(std::string_view sql);

// name as an SQL identifier: "name", inner quotes doubled.
std::string quoteIdentifier(std::string_view name);

// Names in the database compare without regard to (ASCII) case.
bool sameName(std::string_view a, std::string_view b);

// text as an SQL string literal: 'text', inner quotes doubled.
std::string quoteText(std::string_view text);

}  // namespace tractview::projectdb
