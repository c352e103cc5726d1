// One hive file on disk: read without a lock (files are only ever replaced
// whole), changed under an exclusive lock so concurrent writers all land.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/registry/Hive.h"
#include "platform/registry/HiveContents.h"

namespace tractview::registry {

class HiveStore {
  public:
    // Hive files larger than this were not written by us and are refused.
    static constexpr std::uintmax_t kMaxFileSize = 64 * 1024 * 1024;

    HiveStore(std::filesystem::path directory, Hive hive);

    Hive hive() const { return hive_; }
    const std::filesystem::path& file() const { return file_; }

    // The hive's keys and values; an empty hive when there is no file yet.
    // Throws DamagedHiveError or RegistryError.
    HiveContents read() const;

    // Locks the hive, reads it afresh, applies `change` and, when it answers
    // that something changed, replaces the file. The file is left untouched
    // when it is damaged or `change` throws.
    void update(const std::function<bool(HiveContents&)>& change);

  private:
    std::filesystem::path directory_;
    std::filesystem::path file_;
    Hive hive_;
};

}  // namespace tractview::registry
