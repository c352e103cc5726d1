// One field's value in a record of the project database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tractview::projectdb {

class Value {
  public:
    Value() = default;  // null
    explicit Value(std::int64_t number) : data_(number) {}
    explicit Value(double number) : data_(number) {}
    explicit Value(std::string text) : data_(std::move(text)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(data_); }

    // The value as text: empty for null, numbers in their shortest exact form
    // (1 and 0.25, not 1.0 or 0.250000).
    std::string text() const;

    // The readers below give nothing for null, so a caller decides what null
    // means. Text that is not a number throws DatabaseError ("Type mismatch").

    // Real numbers are rounded half to even, as a whole-number conversion
    // rounds; out of range throws.
    std::optional<std::int64_t> integer() const;
    std::optional<double> number() const;
    // Yes/no columns: any number but 0 is yes; text reads as a number or as
    // True/False, Yes/No, On/Off in any case.
    std::optional<bool> boolean() const;

  private:
    std::variant<std::monostate, std::int64_t, double, std::string> data_;
};

}  // namespace tractview::projectdb
