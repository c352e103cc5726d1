// The framework's registry class: one hive, one current key at a time.
//
// The machine-wide hives (all but the current user's) are read in two layers:
// the user's own registry first, then the machine's registry that package
// installation writes. Changes go to the user's registry only, so a user's
// registrations and the machine's never touch each other.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/Registry.h"

class CRegistry {
  public:
    using Hive = tractview::registry::Hive;

    // Works on the registry folder of the environment (TRACTVIEW_REGISTRY_DIR
    // or the user's configuration folder) over the machine's registry.
    explicit CRegistry(Hive hive);

    // Makes `path` the current key; with `create` 1 the key and any missing
    // parents are made in the user's registry, with 0 a key missing from both
    // layers fails.
    bool MoveTo(const std::string& path, int create);
    // These work on the current key and fail when there is none or the hive
    // cannot be read or written. Writing makes the user's key when only the
    // machine has it; deleting reaches the user's values only.
    bool WriteValue(const std::string& name, const std::string& data);
    bool DeleteValue(const std::string& name);
    bool ReadValue(const std::string& name, std::string& data) const;
    // Name and data of every value of the current key, in the order written:
    // the user's, then the machine's whose names the user's do not hold.
    std::vector<std::pair<std::string, std::string>> GetValues() const;

  private:
    Hive m_hive;
    std::string m_path;
    std::optional<tractview::registry::Registry> m_registry;
    std::optional<tractview::registry::Registry> m_machine;
    std::optional<tractview::registry::RegistryKey> m_key;
    std::optional<tractview::registry::RegistryKey> m_machineKey;
};
