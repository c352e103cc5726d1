// Splits a where clause into tokens for SqlQuery.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct SqlToken {
    enum Kind { kEnd, kWord, kQuotedName, kString, kNumber, kSymbol };
    Kind kind = kEnd;
    std::string text;        // the word, name or string without quotes; the symbol
    std::size_t offset = 0;  // where the token starts in the clause
};

// Fills `tokens` (ending with a kEnd token) or answers false with `error`.
bool TokenizeSql(std::string_view clause, std::vector<SqlToken>& tokens, std::string& error);
