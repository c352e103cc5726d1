// INI files read and written with private-profile rules: sections and keys
// found without regard to case, reads cut to a caller's buffer size, writes
// that change one line and keep every other byte of the file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/profile/AtomicFile.h"
#include "platform/profile/IniText.h"

namespace tractview::profile {

// A file that could not be read for an edit, or could not be written.
class ProfileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class IniFile {
  public:
    // The buffer callers of the project file read into: 79 characters and a NUL.
    static constexpr size_t kDefaultBufferSize = 80;
    // Larger files are not INI files we made; they are refused rather than loaded.
    static constexpr std::uintmax_t kMaxFileSize = 16 * 1024 * 1024;

    explicit IniFile(std::filesystem::path path, FileOps& ops = FileOps::system());

    const std::filesystem::path& path() const { return path_; }

    // The value as a read into a buffer of `bufferSize` characters gives it: at
    // most bufferSize - 1 characters, trailing NULs cut. `defaultValue` (cut the
    // same way) when the file, section or key is missing or the file unreadable.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {},
                           size_t bufferSize = kDefaultBufferSize) const;

    // Creates the file, section or key as needed. Throws ProfileError when the
    // file cannot be read or replaced (the old file is then left as it was) and
    // std::invalid_argument for names or values IniText refuses.
    void writeString(std::string_view section, std::string_view key, std::string_view value);

    // Removing what is not there changes nothing and writes nothing.
    void deleteKey(std::string_view section, std::string_view key);
    void deleteSection(std::string_view section);

  private:
    // The text of the file; an empty text when there is no file; nullopt when
    // the file exists but cannot be read whole.
    std::optional<IniText> load() const;
    // Applies `change` to the current text and writes the file if it changed.
    void edit(const std::function<void(IniText&)>& change);

    std::filesystem::path path_;
    FileOps& ops_;
};

}  // namespace tractview::profile
