// Case-insensitive name comparison, as the framework compares field names,
// keywords and type names (ASCII letters only).
#pragma once

#include <string_view>

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
