#include "plugins/draftsrc/source/CadReadOption.h"

#include <cstdlib>
#include <string>

#include "plugins/framework/DataSourceOptions.h"

namespace draftsrc {

bool ReadWholeDrawingsOption() {
    if (const char* forced = std::getenv(kReadWholeEnvironment)) {
        return std::string(forced) == "1";
    }
    return ReadDataSourceOption(kCadTypeName, kReadWholeValue) == "1";
}

}  // namespace draftsrc
