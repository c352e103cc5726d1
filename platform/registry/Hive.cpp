/*
 * Maps the installer's root numbers 0 to 3 onto the four hives and gives the file name stem each
 * hive is stored under. Any other number yields no hive.
 */
#include "platform/registry/Hive.h"

namespace tractview::registry {

std::optional<Hive> hiveFromRootSelector(long selector) {
    switch (selector) {
        case 0:
            return Hive::ClassesRoot;
        case 1:
            return Hive::CurrentUser;
        case 2:
            return Hive::LocalMachine;
        case 3:
            return Hive::Users;
        default:
            return std::nullopt;
    }
}

std::string_view hiveFileStem(Hive hive) {
    switch (hive) {
        case Hive::ClassesRoot:
            return "classes-root";
        case Hive::CurrentUser:
            return "current-user";
        case Hive::LocalMachine:
            return "local-machine";
        case Hive::Users:
            return "users";
    }
    // Reached only for a Hive value outside the four enumerators, for example one produced by a
    // cast.
    return "unknown";
}

}  // namespace tractview::registry
