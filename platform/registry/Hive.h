// The four registry hives and the numbers installer scripts name them by.
#pragma once

#include <optional>
#include <string_view>

namespace tractview::registry {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine, Users };

// 0 classes root, 1 current user, 2 local machine, 3 users. Any other number
// is not a root but a key handle, and no key handle is open in this process,
// so it names no hive.
std::optional<Hive> hiveFromRootSelector(long selector);

// The name the hive's file is stored under, e.g. "local-machine".
std::string_view hiveFileStem(Hive hive);

}  // namespace tractview::registry
