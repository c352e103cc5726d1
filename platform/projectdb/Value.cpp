/*
 * Converts a field value held as null, 64-bit integer, double or text into the forms callers read.
 * text() prints numbers with to_chars, and number() parses text strictly after trimming. integer()
 * and boolean() first try their own text forms and then fall back to number(). So null gives an
 * empty optional from every reader, and text that is not a number throws, except for the yes/no
 * words boolean() knows.
 */
#include "platform/projectdb/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/projectdb/DatabaseError.h"
#include "platform/projectdb/SqlText.h"

namespace tractview::projectdb {

namespace {

template <typename Number>
std::string numberText(Number number) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    // On a to_chars error the text is empty; 32 characters hold the shortest form of any int64 or
    // double.
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string_view trimmed(std::string_view text) {
    // Only spaces and tabs are trimmed; an all-blank text becomes empty, which parsed then
    // refuses.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

template <typename Number>
std::optional<Number> parsed(std::string_view text) {
    text = trimmed(text);
    // from_chars does not take a leading '+', so one is dropped: " +12 " parses as 12.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    Number number{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole trimmed text must be used, so "12abc" and the empty text both give nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

DatabaseError typeMismatch(const std::string& text) {
    return DatabaseError("Type mismatch: \"" + text + "\" is not a number");
}

}  // namespace

std::string Value::text() const {
    if (const auto* text = std::get_if<std::string>(&data_)) {
        return *text;
    }
    if (const auto* whole = std::get_if<std::int64_t>(&data_)) {
        return numberText(*whole);
    }
    if (const auto* real = std::get_if<double>(&data_)) {
        return numberText(*real);
    }
    return {};
}

std::optional<double> Value::number() const {
    if (const auto* text = std::get_if<std::string>(&data_)) {
        // Text that does not parse as a double, including the empty text, throws a type mismatch
        // rather than giving null.
        if (std::optional<double> real = parsed<double>(*text)) {
            return real;
        }
        throw typeMismatch(*text);
    }
    if (const auto* whole = std::get_if<std::int64_t>(&data_)) {
        return static_cast<double>(*whole);
    }
    if (const auto* real = std::get_if<double>(&data_)) {
        return *real;
    }
    return std::nullopt;
}

std::optional<std::int64_t> Value::integer() const {
    if (const auto* whole = std::get_if<std::int64_t>(&data_)) {
        return *whole;
    }
    if (const auto* text = std::get_if<std::string>(&data_)) {
        // Text is tried as a whole number first, so long digit strings keep every digit instead of
        // going through a double. Other text falls through to number(), which throws for
        // non-numbers.
        if (std::optional<std::int64_t> whole = parsed<std::int64_t>(*text)) {
            return whole;
        }
    }
    const std::optional<double> real = number();
    if (!real) {
        return std::nullopt;
    }
    // In the default rounding mode nearbyint rounds half to even, so 2.5 gives 2 and 0.25 gives 0.
    const double rounded = std::nearbyint(*real);
    // The bounds are -2^63 and 2^63. The upper bound is excluded because 2^63 does not fit in
    // int64. NaN fails both comparisons, so it throws too.
    if (!(rounded >= -9.2233720368547758e18 && rounded < 9.2233720368547758e18)) {
        throw DatabaseError("Overflow: " + text() + " is not a whole number in range");
    }
    return static_cast<std::int64_t>(rounded);
}

std::optional<bool> Value::boolean() const {
    if (const auto* text = std::get_if<std::string>(&data_)) {
        const std::string_view word = trimmed(*text);
        // Words match after trimming and without regard to case, so "True", "YES" and " off " are
        // all read.
        for (const char* yes : {"true", "yes", "on"}) {
            if (sameName(word, yes)) {
                return true;
            }
        }
        for (const char* no : {"false", "no", "off"}) {
            if (sameName(word, no)) {
                return false;
            }
        }
    }
    // Otherwise the value reads as a number: -1 gives true, 0 gives false, null gives nothing, and
    // other text throws from number().
    const std::optional<double> real = number();
    return real ? std::optional<bool>(*real != 0) : std::nullopt;
}

}  // namespace tractview::projectdb
