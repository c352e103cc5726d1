/*
 * Builds pieces of SQL text: identifiers quoted through libpq or by hand, schema-qualified names
 * split at a single dot, ASCII case-insensitive comparison, and a character scan deciding whether
 * a where clause stays inside its parentheses. The scan reads backslashes in plain quoted strings
 * as ordinary text, which matches the server only when usesStandardStrings reports on.
 */
#include "platform/kovaclient/SqlText.h"

#include <cctype>

namespace kova {

std::string quoteIdentifier(PGconn* pg, std::string_view name) {
    if (pg != nullptr) {
        // A null return means libpq could not escape the name, and the text falls through to hand
        // quoting; a non-null result must be released with PQfreemem.
        if (char* quoted = PQescapeIdentifier(pg, name.data(), name.size())) {
            std::string out = quoted;
            PQfreemem(quoted);
            return out;
        }
    }
    // Without a session (or on a bad encoding) quote by hand; the rule is the same.
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') {
            // Each double quote is doubled, so a"b becomes "a""b".
            out += '"';
        }
    }
    return out + "\"";
}

std::optional<TableName> splitTableName(std::string_view name) {
    // For example, "s.t" splits into schema s and table t, "t" has no schema, and ".t", "s." and
    // "a.b.c" all give nothing.
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        if (name.empty()) {
            return std::nullopt;
        }
        return TableName{std::nullopt, std::string(name)};
    }
    const std::string_view schema = name.substr(0, dot);
    const std::string_view table = name.substr(dot + 1);
    if (schema.empty() || table.empty() || table.find('.') != std::string_view::npos) {
        return std::nullopt;
    }
    return TableName{std::string(schema), std::string(table)};
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool whereStaysInside(std::string_view w) {
    int depth = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        if (c == '\'' || c == '"') {
            // An escape string (E'...') also ends at a quote not preceded by a backslash.
            const bool escapes = c == '\'' && i > 0 && (w[i - 1] == 'E' || w[i - 1] == 'e') &&
                                 (i == 1 || !(std::isalnum(static_cast<unsigned char>(w[i - 2])) ||
                                              w[i - 2] == '_'));
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= w.size()) {
                    return false;  // unterminated
                }
                // A backslash in an escape string skips the next character, so an escaped quote
                // does not end the string.
                if (escapes && w[j] == '\\') {
                    ++j;
                    continue;
                }
                if (w[j] == c) {
                    // Two quotes in a row stand for one quote and keep the string open.
                    if (j + 1 < w.size() && w[j + 1] == c) {
                        ++j;  // doubled quote
                        continue;
                    }
                    break;
                }
            }
            // The scan resumes after the closing quote, because the loop's ++i steps past it.
            i = j;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A closing parenthesis with none open would close the caller's wrapping parenthesis.
            if (--depth < 0) {
                return false;
            }
        } else if (c == ';' || c == '$' || c == '\\') {
            return false;
        } else if ((c == '-' && i + 1 < w.size() && w[i + 1] == '-') ||
                   (c == '/' && i + 1 < w.size() && w[i + 1] == '*')) {
            return false;
        }
    }
    // Parentheses left open also fail.
    return depth == 0;
}

bool usesStandardStrings(PGconn* pg) {
    const char* setting = PQparameterStatus(pg, "standard_conforming_strings");
    // An unknown setting gives null and counts as off.
    return setting != nullptr && std::string_view(setting) == "on";
}

}  // namespace kova
