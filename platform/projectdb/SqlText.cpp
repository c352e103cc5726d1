/*
 * Rewrites query text from a dialect where double quotes mark text into SQLite's, and builds
 * quoted literals and identifiers. toSqliteDialect scans the text once and copies plain characters
 * as they are. Each quote or bracket it meets starts a token, and quotedToken finds where that
 * token ends. Only closed double-quoted tokens are rebuilt, through quoteText; all other tokens
 * are copied whole.
 */
#include "platform/projectdb/SqlText.h"

#include <sqlite3.h>

namespace tractview::projectdb {

namespace {

// Every quote character inside is doubled: enclose("it's", '\'') gives 'it''s', and an empty text
// gives two quotes.
std::string enclose(std::string_view text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        out += c;
        if (c == quote) {
            out += quote;
        }
    }
    out += quote;
    return out;
}

struct QuotedToken {
    std::size_t end;  // one past the token
    bool closed;      // false when the text ends first
};

// The quoted token that starts at `start` and ends with `close`; inside
// quotes a doubled quote stands for itself.
QuotedToken quotedToken(std::string_view sql, std::size_t start, char close) {
    std::size_t i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            // Brackets have no escape, so only quote characters check for a doubled close. In
            // "a""b" the middle pair is skipped and the token ends after the last quote.
            if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return {i + 1, true};
        }
        ++i;
    }
    // An unclosed token runs to the end of the text and is copied as it stands.
    return {sql.size(), false};
}

}  // namespace

std::string toSqliteDialect(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c != '\'' && c != '"' && c != '[') {
            out += c;
            ++i;
            continue;
        }
        const QuotedToken quoted = quotedToken(sql, i, c == '[' ? ']' : c);
        const std::string_view token = sql.substr(i, quoted.end - i);
        if (c == '"' && quoted.closed) {
            std::string text;
            // Only the inside is walked, without the opening and closing quotes, and each doubled
            // quote is kept once. "say ""hi""" yields say "hi", which quoteText wraps as 'say
            // "hi"'.
            for (std::size_t k = 1; k + 1 < token.size(); ++k) {
                text += token[k];
                if (token[k] == '"') {
                    ++k;  // a doubled quote stands for one
                }
            }
            out += quoteText(text);
        } else {
            // Single-quoted texts, bracketed names and unclosed tokens keep their exact
            // characters.
            out += token;
        }
        i = quoted.end;
    }
    return out;
}

std::string quoteIdentifier(std::string_view name) {
    return enclose(name, '"');
}

bool sameName(std::string_view a, std::string_view b) {
    // Sizes are compared first because sqlite3_strnicmp looks only at a.size() bytes; without that
    // check "Id" would match "Ids".
    return a.size() == b.size() &&
           sqlite3_strnicmp(a.data(), b.data(), static_cast<int>(a.size())) == 0;
}

std::string quoteText(std::string_view text) {
    return enclose(text, '\'');
}

}  // namespace tractview::projectdb
