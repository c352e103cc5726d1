// The program's numbered texts, looked up by number as the windows and the
// printed page use them.
#pragma once

#include <string>

namespace tractview::core {

// The numbers code refers to (assigned once, SetResourceIds in the old start routine).
namespace res {
inline constexpr int PrintTitle = 1;
inline constexpr int Copyright = 2;
inline constexpr int AppTitle = 3;
inline constexpr int PrintLogo = 6;
inline constexpr int TreeRoot = 7;
inline constexpr int UserManual = 10;
inline constexpr int Faq = 101;
}  // namespace res

// The text of a numbered string; empty for a number without one.
std::string LoadResString(int number);

// The program's title as message boxes show it.
inline constexpr const char* kProgramTitle = "tractview";

}  // namespace tractview::core
