// The registry: hives of keys holding named string values, kept as files in
// one folder and shared by every process of the user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Hive.h"
#include "platform/registry/HiveContents.h"
#include "platform/registry/HiveStore.h"
#include "platform/registry/RegistryError.h"

namespace tractview::registry {

class RegistryKey;

class Registry {
  public:
    // The folder of defaultDirectory().
    Registry();
    explicit Registry(std::filesystem::path directory);

    // $TRACTVIEW_REGISTRY_DIR when set, else $XDG_CONFIG_HOME/tractview/registry,
    // else ~/.config/tractview/registry. Throws RegistryError without a home.
    static std::filesystem::path defaultDirectory();

    // The machine's own registry, shared by every user and written by package
    // installation: $TRACTVIEW_SYSTEM_REGISTRY_DIR when set; none when
    // TRACTVIEW_REGISTRY_DIR is set (a chosen folder stands for the whole
    // registry, so tests see nothing else); else /var/lib/tractview/registry.
    static std::optional<std::filesystem::path> systemDirectory();

    const std::filesystem::path& directory() const { return directory_; }

    // Key paths are backslash-separated and matched without regard to case.
    // openKey answers nullopt when the key does not exist; createKey makes it
    // and any missing parents. Both throw RegistryError (DamagedHiveError for
    // a damaged hive file, which is never written over).
    std::optional<RegistryKey> openKey(Hive hive, std::string_view path) const;
    RegistryKey createKey(Hive hive, std::string_view path) const;

  private:
    std::filesystem::path directory_;
};

// An open key. Every call reads the hive afresh, so it sees what other
// processes wrote; writes hold the hive's lock. Keys are never removed here.
class RegistryKey {
  public:
    Hive hive() const { return store_.hive(); }
    // The path as first spelt when the key was created.
    const std::string& path() const { return path_; }

    std::optional<std::string> readValue(std::string_view name) const;
    // The values in the order they were first written.
    std::vector<RegistryValue> values() const;

    // Writing the data a value already holds leaves the hive file untouched.
    void writeValue(std::string_view name, std::string_view data);
    // Answers whether the value existed; deleting a missing value writes nothing.
    bool deleteValue(std::string_view name);

  private:
    friend class Registry;
    RegistryKey(HiveStore store, std::string path);

    HiveStore store_;
    std::string path_;
};

}  // namespace tractview::registry
