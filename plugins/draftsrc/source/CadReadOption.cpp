#include "plugins/draftsrc/source/CadReadOption.h"

#include <cstdlib>
#include <string>

#include "plugins/framework/Registry.h"

namespace draftsrc {

namespace {

bool ReadValueOf(CRegistry::Hive hive, std::string& data) {
    CRegistry registry(hive);
    return registry.MoveTo(kCadOptionsKey, 0) && registry.ReadValue(kReadWholeValue, data);
}

}  // namespace

bool ReadWholeDrawingsOption() {
    if (const char* forced = std::getenv(kReadWholeEnvironment)) {
        return std::string(forced) == "1";
    }
    std::string data;
    if (ReadValueOf(CRegistry::Hive::CurrentUser, data) ||
        ReadValueOf(CRegistry::Hive::LocalMachine, data)) {
        return data == "1";
    }
    return false;
}

}  // namespace draftsrc
