// The result codes installer operations answer with. They keep the numbers
// installer packages and their custom actions have always used.
#pragma once

namespace tractview::installer {

using InstallerResult = unsigned int;

inline constexpr InstallerResult kSuccess = 0;
inline constexpr InstallerResult kInvalidHandle = 6;
inline constexpr InstallerResult kInvalidParameter = 87;
inline constexpr InstallerResult kMoreData = 234;  // a value does not fit the buffer
inline constexpr InstallerResult kUnknownDirectory = 267;
inline constexpr InstallerResult kUnknownFeature = 1606;
inline constexpr InstallerResult kUnknownProperty = 1608;
inline constexpr InstallerResult kFunctionFailed = 1627;

}  // namespace tractview::installer
