/*
 * Splits a where clause into words, numbers, quoted strings, bracketed or double-quoted names and
 * operator symbols, each tagged with the offset where it starts, and ends the list with a kEnd
 * token. Blanks only separate tokens. The first unterminated quote or stray character stops the
 * scan with an error naming its offset.
 */
#include "plugins/framework/SqlLexer.h"

#include <cctype>

namespace {

bool IsWordStart(char c) {
    auto u = static_cast<unsigned char>(c);
    // Bytes of 0x80 and up start words, so UTF-8 letters in field names pass through without
    // decoding.
    return std::isalpha(u) || c == '_' || u >= 0x80;
}

bool IsWordChar(char c) {
    // The dot keeps a qualified name such as a.b together as one word.
    return IsWordStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '.';
}

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Reads text up to `close`, where a doubled `close` stands for one.
bool ReadQuoted(std::string_view clause, std::size_t& pos, char close, bool doubling,
                std::string& text) {
    // `pos` enters on the opening quote; on true it is left just past the closing one, on false at
    // the end of the clause. With doubling, 'it''s' reads as it's.
    ++pos;
    while (pos < clause.size()) {
        char c = clause[pos++];
        if (c != close) {
            text += c;
            continue;
        }
        if (doubling && pos < clause.size() && clause[pos] == close) {
            text += close;
            ++pos;
            continue;
        }
        return true;
    }
    return false;
}

// Returns the end of a number starting at `pos`: digits, an optional fraction, and an exponent
// only when a digit follows the e and its sign. In "2e+x" the number is "2", and "e" then starts a
// word.
std::size_t ReadNumber(std::string_view clause, std::size_t pos) {
    while (pos < clause.size() && IsDigit(clause[pos]))
        ++pos;
    if (pos < clause.size() && clause[pos] == '.') {
        ++pos;
        while (pos < clause.size() && IsDigit(clause[pos]))
            ++pos;
    }
    if (pos < clause.size() && (clause[pos] == 'e' || clause[pos] == 'E')) {
        std::size_t exponent = pos + 1;
        if (exponent < clause.size() && (clause[exponent] == '+' || clause[exponent] == '-'))
            ++exponent;
        if (exponent < clause.size() && IsDigit(clause[exponent])) {
            pos = exponent;
            while (pos < clause.size() && IsDigit(clause[pos]))
                ++pos;
        }
    }
    return pos;
}

}  // namespace

bool TokenizeSql(std::string_view clause, std::vector<SqlToken>& tokens, std::string& error) {
    tokens.clear();
    std::size_t pos = 0;
    while (pos < clause.size()) {
        char c = clause[pos];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++pos;
            continue;
        }
        SqlToken token;
        token.offset = pos;
        if (IsWordStart(c)) {
            std::size_t end = pos;
            while (end < clause.size() && IsWordChar(clause[end]))
                ++end;
            token.kind = SqlToken::kWord;
            token.text = clause.substr(pos, end - pos);
            pos = end;
        } else if (IsDigit(c) ||
                   (c == '.' && pos + 1 < clause.size() && IsDigit(clause[pos + 1]))) {
            std::size_t end = ReadNumber(clause, pos);
            token.kind = SqlToken::kNumber;
            token.text = clause.substr(pos, end - pos);
            pos = end;
        } else if (c == '\'' || c == '"' || c == '[') {
            bool isString = c == '\'';
            char close = c == '[' ? ']' : c;
            token.kind = isString ? SqlToken::kString : SqlToken::kQuotedName;
            // Brackets close with ']' and take no doubling; quotes close with themselves, and a
            // doubled quote stands for one.
            if (!ReadQuoted(clause, pos, close, c != '[', token.text)) {
                error = "unterminated " + std::string(isString ? "string" : "name") +
                        " at offset " + std::to_string(token.offset);
                return false;
            }
        } else {
            static const char* const twoCharSymbols[] = {"<>", "!=", "<=", ">="};
            token.kind = SqlToken::kSymbol;
            // Two-character operators are tried first so that "<=" becomes one symbol, not "<"
            // then "=".
            for (const char* symbol : twoCharSymbols) {
                if (clause.substr(pos, 2) == symbol)
                    token.text = symbol;
            }
            if (token.text.empty()) {
                // Only these single characters are symbols; any other, such as '*' or ';', ends
                // the scan with an error.
                if (std::string_view("()=<>,+-").find(c) == std::string_view::npos) {
                    error = "unexpected character '" + std::string(1, c) + "' at offset " +
                            std::to_string(pos);
                    return false;
                }
                token.text = std::string(1, c);
            }
            pos += token.text.size();
        }
        tokens.push_back(std::move(token));
    }
    // The end token has empty text and sits at the clause length, so a parse error at it can point
    // past the last real token.
    SqlToken end;
    end.offset = clause.size();
    tokens.push_back(end);
    return true;
}
