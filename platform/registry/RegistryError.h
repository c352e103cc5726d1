// What the registry throws when a hive cannot be read or written.
#pragma once

#include <stdexcept>

namespace tractview::registry {

class RegistryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The hive file exists but is not a hive this code wrote; it is left alone.
class DamagedHiveError : public RegistryError {
  public:
    using RegistryError::RegistryError;
};

}  // namespace tractview::registry
