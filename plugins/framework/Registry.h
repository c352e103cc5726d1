// The framework's registry class: one hive, one current key at a time.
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
    // or the user's configuration folder).
    explicit CRegistry(Hive hive);

    // Makes `path` the current key; with `create` 1 the key and any missing
    // parents are made, with 0 a missing key fails.
    bool MoveTo(const std::string& path, int create);
    // These work on the current key and fail when there is none or the hive
    // cannot be read or written.
    bool WriteValue(const std::string& name, const std::string& data);
    bool DeleteValue(const std::string& name);
    bool ReadValue(const std::string& name, std::string& data) const;
    // Name and data of every value of the current key, in the order written.
    std::vector<std::pair<std::string, std::string>> GetValues() const;

  private:
    Hive m_hive;
    std::optional<tractview::registry::Registry> m_registry;
    std::optional<tractview::registry::RegistryKey> m_key;
};
