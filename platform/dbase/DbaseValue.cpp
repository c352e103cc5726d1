/*
 * Turns a DbaseValue into text: strings as they are, numbers through std::to_chars, null as empty.
 */
#include "platform/dbase/DbaseValue.h"

#include <charconv>

namespace tractview::dbase {

namespace {

template <typename Number>
std::string numberText(Number number) {
    char buffer[32];
    // to_chars with no format writes the shortest text that reads back exactly; on failure the
    // text is empty.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

std::string toText(const DbaseValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return numberText(*whole);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return numberText(*real);
    }
    return {};
}

}  // namespace tractview::dbase
