/*
 * Converts the values given to the editor into what a dBase field stores, and reads and writes
 * dates. valueForField treats null and blank text as null. Then, by field type, it parses numbers
 * and checks that their written form fits the width, normalises dates, or measures text in the
 * table's code page. Every refusal is a DbaseError that names the field.
 */
#include "platform/dbase/FieldValue.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/dbase/DbaseError.h"
#include "platform/dbase/GdalErrorCapture.h"

namespace tractview::dbase {

namespace {

std::string_view trimmed(std::string_view text) {
    // Only spaces and tabs are trimmed; any other whitespace stays and makes a number unreadable.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::int64_t> parseWhole(std::string_view text) {
    // std::from_chars rejects a leading plus, so it is removed here. "+12" gives 12, while "12a",
    // an empty text or a value past int64 gives nothing.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> parseReal(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
        !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

DbaseError refusal(const DbaseField& field, const std::string& why) {
    return DbaseError("Field " + field.name + ": " + why);
}

// How many bytes `text` takes in the table's code page; throws when a
// character has no place in it.
std::size_t encodedLength(const DbaseField& field, const std::string& text,
                          const std::string& encoding) {
    // With no code page, or with UTF-8, the byte length is the text's own.
    if (encoding.empty() || EQUAL(encoding.c_str(), CPL_ENC_UTF8)) {
        return text.size();
    }
    auto recode = [](const std::string& from, const char* source, const char* target) {
        std::unique_ptr<char, decltype(&CPLFree)> result(CPLRecode(from.c_str(), source, target),
                                                         &CPLFree);
        return std::string(result ? result.get() : "");
    };
    GdalErrorCapture quiet;
    const std::string encoded = recode(text, CPL_ENC_UTF8, encoding.c_str());
    // Encoding and decoding back must reproduce the text. A character the code page lacks comes
    // back changed, so the text is refused rather than stored altered.
    const bool exact = recode(encoded, encoding.c_str(), CPL_ENC_UTF8) == text;
    if (!exact) {
        throw refusal(field, "the text holds characters the table's code page (" + encoding +
                                 ") cannot store");
    }
    return encoded.size();
}

void requireWidth(const DbaseField& field, std::size_t length) {
    if (length > static_cast<std::size_t>(field.width)) {
        throw refusal(field, "the value needs " + std::to_string(length) +
                                 " characters but the field holds " + std::to_string(field.width));
    }
}

std::int64_t wholeNumber(const DbaseField& field, const DbaseValue& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return *whole;
    }
    std::optional<double> real;
    if (const auto* given = std::get_if<double>(&value)) {
        real = *given;
    } else {
        const std::string_view text = trimmed(std::get<std::string>(value));
        // Text is tried as a whole number first so that large values keep every digit:
        // "9007199254740993" stays exact, where going through a double would round it.
        if (std::optional<std::int64_t> whole = parseWhole(text)) {
            return *whole;
        }
        real = parseReal(text);
    }
    // A real must have no fraction and lie below 9.2e18, just under 2^63, so the cast cannot
    // overflow. "12.0" gives 12, and "12.5" is refused.
    if (!real || *real != std::trunc(*real) || std::fabs(*real) >= 9.2e18) {
        throw refusal(field, "\"" + toText(value) + "\" is not a whole number");
    }
    return static_cast<std::int64_t>(*real);
}

double realNumber(const DbaseField& field, const DbaseValue& value) {
    if (const auto* real = std::get_if<double>(&value)) {
        return *real;
    }
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*whole);
    }
    if (std::optional<double> real = parseReal(trimmed(std::get<std::string>(value)))) {
        return *real;
    }
    throw refusal(field, "\"" + toText(value) + "\" is not a number");
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::optional<CalendarDate> parseDate(std::string_view text) {
    text = trimmed(text);
    std::string digits;
    // Accepts YYYY-MM-DD, YYYY/MM/DD with matching separators, or eight digits as YYYYMMDD.
    if (text.size() == 10 && (text[4] == '-' || text[4] == '/') && text[7] == text[4]) {
        digits = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
                 std::string(text.substr(8, 2));
    } else if (text.size() == 8) {
        digits = text;
    } else {
        return std::nullopt;
    }
    if (digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // There are at most eight digits, so stoi cannot overflow. For example, 12345678 splits into
    // year 1234, month 56 and day 78, and fails the month check.
    const int number = std::stoi(digits);
    CalendarDate date{number / 10000, number / 100 % 100, number % 100};
    static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (date.month < 1 || date.month > 12 || date.day < 1) {
        return std::nullopt;
    }
    // February gains a day in leap years: years divisible by 4 but not by 100, or divisible by
    // 400.
    const int days = kDaysInMonth[date.month - 1] + (date.month == 2 && isLeapYear(date.year));
    if (date.day > days) {
        return std::nullopt;
    }
    return date;
}

std::string dateText(const CalendarDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

DbaseValue valueForField(const DbaseField& field, const DbaseValue& value,
                         const std::string& encoding) {
    if (isNull(value)) {
        return {};
    }
    // Text of only spaces and tabs is a blank field, whatever the field's type.
    if (const auto* text = std::get_if<std::string>(&value);
        text != nullptr && trimmed(*text).empty()) {
        return {};
    }
    switch (field.type) {
        case DbaseFieldType::Integer: {
            const std::int64_t number = wholeNumber(field, value);
            // The digits plus any minus sign must fit the width, so -123 needs 4.
            requireWidth(field, std::to_string(number).size());
            return number;
        }
        case DbaseFieldType::Real: {
            const double number = realNumber(field, value);
            // Written with the field's decimals, as the file stores numbers.
            char written[64];
            // snprintf returns the full length even when the buffer is too small, so the width is
            // checked against the real length. For example, 3.14159 with 2 decimals is written
            // "3.14", which is 4 characters, yet the unrounded double is returned.
            const int length = std::snprintf(written, sizeof written, "%.*f",
                                             std::clamp(field.decimals, 0, 30), number);
            requireWidth(field, length < 0 ? sizeof written : static_cast<std::size_t>(length));
            return number;
        }
        case DbaseFieldType::Date: {
            // Numbers reach the parser as text, so an eight-digit int64 parses like the same
            // eight-digit text.
            std::optional<CalendarDate> date = parseDate(toText(value));
            if (!date) {
                throw refusal(field, "\"" + toText(value) + "\" is not a date (YYYY-MM-DD)");
            }
            // Stored in the dashed form, whatever separator was given.
            return dateText(*date);
        }
        case DbaseFieldType::Text:
            break;
    }
    std::string text = toText(value);
    // Text width is counted in bytes of the table's code page, not in UTF-8 characters.
    requireWidth(field, encodedLength(field, text, encoding));
    return text;
}

}  // namespace tractview::dbase
