/*
 * C wrappers over the platform registry for setup scripts. Reads copy a string value into the
 * caller's fixed-size buffer; writes create the key when needed and store the text. Null key and
 * value names count as empty, and any exception ends in 0.
 */
#include <algorithm>
#include <cstring>

#include "platform/registry/Registry.h"
#include "setup/instact/instact.h"

using tractview::registry::Hive;
using tractview::registry::hiveFromRootSelector;
using tractview::registry::Registry;

namespace {

const char* orEmpty(const char* text) {
    return text == nullptr ? "" : text;
}

}  // namespace

extern "C" int GetRegistryValue(long root, const char* subKey, const char* valueName,
                                char* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    // Emptying the buffer first means every failure below, exceptions included, leaves an empty
    // string.
    buffer[0] = '\0';
    try {
        Hive hive = hiveFromRootSelector(root).value_or(Hive::LocalMachine);
        auto key = Registry().openKey(hive, orEmpty(subKey));
        auto value = key ? key->readValue(orEmpty(valueName)) : std::nullopt;
        if (!value) {
            return 0;
        }
        // One byte is kept for the NUL, so a 400-byte value keeps its first 259 bytes.
        size_t kept = std::min(value->size(), size_t{INSTACT_VALUE_BUFFER_SIZE - 1});
        std::memcpy(buffer, value->data(), kept);
        buffer[kept] = '\0';
        return 1;
    } catch (...) {
        // A damaged or unreadable hive reads as a missing value.
        return 0;
    }
}

extern "C" int SetRegistryValue(long root, const char* subKey, const char* valueName,
                                const char* text) {
    // The selector and text are checked before any key is created, so a refused write leaves every
    // hive as it was.
    auto hive = hiveFromRootSelector(root);
    if (!hive || text == nullptr) {
        return 0;
    }
    try {
        Registry().createKey(*hive, orEmpty(subKey)).writeValue(orEmpty(valueName), text);
        return 1;
    } catch (...) {
        return 0;
    }
}
