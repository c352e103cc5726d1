// libFuzzer entry for the registry hive parser: a text it accepts must write
// out as a text that reads back to the same contents.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/HiveContents.h"
#include "platform/registry/RegistryError.h"

using tractview::registry::DamagedHiveError;
using tractview::registry::HiveContents;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string written;
    try {
        written = HiveContents::parse(text).serialise();
    } catch (const DamagedHiveError&) {
        return 0;
    }
    HiveContents reread;
    try {
        reread = HiveContents::parse(written);
    } catch (const DamagedHiveError&) {
        __builtin_trap();  // we wrote a hive we cannot read
    }
    if (reread.serialise() != written || reread.findKey("") == nullptr) {
        __builtin_trap();
    }
    return 0;
}
