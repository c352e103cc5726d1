// Finding the data disc and asking whether a root answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tractview::sys {

// The mount point of the first mounted CD or DVD in mount order, ending in
// '/', or empty when none is mounted. A CD or DVD is a file system of type
// iso9660 or udf, or one mounted from a /dev/sr* device.
std::string findDataDisc();

// The same, read from the text of a mount table in the format of /proc/mounts
// (device, mount point, type, ... per line; blanks in names written as \040).
std::string findDataDiscInMounts(std::string_view mountsText);

// Bytes available to an unprivileged user on the file system that holds
// root; nothing when root is empty or the file system cannot be asked (a
// missing folder, an ejected disc).
std::optional<std::uint64_t> freeSpace(const std::string& root);

}  // namespace tractview::sys
