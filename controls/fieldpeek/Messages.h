// The control's message boxes that more than one window shows.
#pragma once

#include <string>

namespace tractview::fieldpeek {

// The title of every box: the control's own name, as a box without a title
// of its own shows.
inline constexpr const char* kMessageTitle = "fieldpeek";

// The number reported with every failure of the table layer, which tells its
// causes in words rather than numbers.
inline constexpr int kTableErrorNumber = 3051;

// "Error:" + number + " " + description, with an OK button only.
void reportGridError(const std::string& description);

}  // namespace tractview::fieldpeek
