// Reading and rewriting the project file: values read as the program has
// always read them, and several changes made in one replacement, so that a
// failure part-way leaves the file exactly as it was.
#pragma once

#include "platform/profile/AtomicFile.h"
#include "platform/profile/IniText.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tractview::projpick {

// The bytes of the project file; nothing when there is none. Throws
// profile::ProfileError when it exists but cannot be read whole.
std::optional<std::string> readProjectFile(const std::filesystem::path& path);

// A value as a read into an 80-character buffer gives it: at most 79
// characters, trailing NULs cut; empty when the section or key is missing.
std::string bufferedValue(const profile::IniText& text, std::string_view section,
                          std::string_view key);

enum class Backup { None, Keep };

// Applies `change` to the text of the file at `path` (empty when there is no
// file) and replaces the file with the result. With Backup::Keep the previous
// contents are first saved as `path` + ".bak", replacing an older backup.
// Throws profile::ProfileError when the file cannot be read or written, or
// when `change` is refused by IniText; the project file is then unchanged.
void rewriteProjectFile(const std::filesystem::path& path,
                        const std::function<void(profile::IniText&)>& change, Backup backup,
                        profile::FileOps& ops);

}  // namespace tractview::projpick
