/*
 * Finds the registry folder from the environment and opens or creates keys in the hive files
 * within it. Each RegistryKey holds its own HiveStore and the key's stored path. Each read parses
 * the hive file again, and each write goes through HiveStore::update under the lock. So a key may
 * have vanished, or been made again, between calls.
 */
#include "platform/registry/Registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tractview::registry {

namespace {

std::optional<std::filesystem::path> environmentPath(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable is treated the same as an unset one.
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::filesystem::path homeDirectory() {
    if (auto home = environmentPath("HOME")) {
        return *home;
    }
    // The user database is consulted only when HOME is unset. If the fixed 16 KiB buffer is too
    // small, the lookup fails and this throws.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    throw RegistryError("no registry folder: neither TRACTVIEW_REGISTRY_DIR nor a home is set");
}

}  // namespace

std::filesystem::path Registry::defaultDirectory() {
    if (auto chosen = environmentPath("TRACTVIEW_REGISTRY_DIR")) {
        return *chosen;
    }
    auto config = environmentPath("XDG_CONFIG_HOME");
    // Relative values are invalid by the base-directory rules and are ignored.
    if (!config || config->is_relative()) {
        config = homeDirectory() / ".config";
    }
    return *config / "tractview" / "registry";
}

std::optional<std::filesystem::path> Registry::systemDirectory() {
    if (auto chosen = environmentPath("TRACTVIEW_SYSTEM_REGISTRY_DIR")) {
        // The explicit system folder wins even when TRACTVIEW_REGISTRY_DIR is also set.
        return chosen;
    }
    if (environmentPath("TRACTVIEW_REGISTRY_DIR")) {
        return std::nullopt;
    }
    return std::filesystem::path("/var/lib/tractview/registry");
}

Registry::Registry() : directory_(defaultDirectory()) {}

Registry::Registry(std::filesystem::path directory) : directory_(std::move(directory)) {}

std::optional<RegistryKey> Registry::openKey(Hive hive, std::string_view path) const {
    HiveStore store(directory_, hive);
    HiveContents contents = store.read();
    const RegistryKeyData* key = contents.findKey(path);
    if (key == nullptr) {
        return std::nullopt;
    }
    // The key carries the stored spelling, not the caller's. openKey("software\\x") on a key made
    // as "Software\\X" gives "Software\\X".
    return RegistryKey(std::move(store), key->path);
}

RegistryKey Registry::createKey(Hive hive, std::string_view path) const {
    HiveStore store(directory_, hive);
    std::string spelt;
    // existed is checked before createKey, so the file is rewritten only when a new key was
    // actually made. spelt captures the spelling in either case.
    store.update([&](HiveContents& contents) {
        bool existed = contents.findKey(path) != nullptr;
        spelt = contents.createKey(path).path;
        return !existed;
    });
    return RegistryKey(std::move(store), std::move(spelt));
}

RegistryKey::RegistryKey(HiveStore store, std::string path)
    : store_(std::move(store)), path_(std::move(path)) {}

std::optional<std::string> RegistryKey::readValue(std::string_view name) const {
    HiveContents contents = store_.read();
    const RegistryKeyData* key = contents.findKey(path_);
    // Another process may have removed the key since it was opened; then the answer is nullopt.
    const RegistryValue* value = key ? HiveContents::findValue(*key, name) : nullptr;
    return value ? std::optional<std::string>(value->data) : std::nullopt;
}

std::vector<RegistryValue> RegistryKey::values() const {
    HiveContents contents = store_.read();
    const RegistryKeyData* key = contents.findKey(path_);
    return key ? key->values : std::vector<RegistryValue>{};
}

void RegistryKey::writeValue(std::string_view name, std::string_view data) {
    // A key another process removed by hand is made again rather than lost.
    store_.update([&](HiveContents& contents) {
        // Recreating the path from path_ keeps the key's stored spelling. The file is rewritten
        // only when setValue reports a change.
        return HiveContents::setValue(contents.createKey(path_), name, data);
    });
}

bool RegistryKey::deleteValue(std::string_view name) {
    bool removed = false;
    store_.update([&](HiveContents& contents) {
        RegistryKeyData* key = contents.findKey(path_);
        // removed is captured so the caller learns the outcome. A missing key or value makes
        // update skip the write.
        removed = key != nullptr && HiveContents::removeValue(*key, name);
        return removed;
    });
    return removed;
}

}  // namespace tractview::registry
