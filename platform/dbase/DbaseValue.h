// The values a dBase table holds, as this layer hands them out and takes them in.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace tractview::dbase {

// Null (a blank field), text, a whole number or a real number. Dates are text
// of the form YYYY-MM-DD.
using DbaseValue = std::variant<std::monostate, std::string, std::int64_t, double>;

inline bool isNull(const DbaseValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

// The value as text: empty for null, numbers in their shortest exact form
// ("1.5", "12", never "1.500000").
std::string toText(const DbaseValue& value);

}  // namespace tractview::dbase
