/*
 * Reads the project file into memory after type and size checks, trims values the way an
 * 80-character read buffer would, and rewrites the file by editing its whole text in memory and
 * replacing it through profile::replaceFileAtomically. Read, refused-value and write failures all
 * surface as profile::ProfileError.
 */
#include "controls/projpick/ProjectFile.h"

#include "platform/profile/IniFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tractview::projpick {

using profile::ProfileError;

std::optional<std::string> readProjectFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Checked before ec, so a missing file means no file rather than an error.
    if (status.type() == std::filesystem::file_type::not_found) {
        return std::nullopt;
    }
    // file_size reuses ec, so the trailing check catches its failure; a size above kMaxFileSize is
    // refused before anything is read.
    if (ec || status.type() != std::filesystem::file_type::regular ||
        std::filesystem::file_size(path, ec) > profile::IniFile::kMaxFileSize || ec) {
        throw ProfileError("cannot read '" + path.string() + "'");
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || in.bad()) {
        throw ProfileError("cannot read '" + path.string() + "'");
    }
    return std::move(bytes).str();
}

std::string bufferedValue(const profile::IniText& text, std::string_view section,
                          std::string_view key) {
    constexpr size_t kBufferSize = profile::IniFile::kDefaultBufferSize;
    // One character of the buffer is the terminator, so with a buffer of 80 a 100-character value
    // keeps 79.
    std::string value = text.value(section, key).value_or(std::string()).substr(0, kBufferSize - 1);
    // For "ab\0\0" last is 1 and the size becomes 2; a value of only NULs becomes empty.
    const size_t last = value.find_last_not_of('\0');
    value.resize(last == std::string::npos ? 0 : last + 1);
    return value;
}

void rewriteProjectFile(const std::filesystem::path& path,
                        const std::function<void(profile::IniText&)>& change, Backup backup,
                        profile::FileOps& ops) {
    if (path.empty()) {
        throw ProfileError("no project file is set");
    }
    const std::optional<std::string> previous = readProjectFile(path);
    profile::IniText text(previous.value_or(std::string()));
    try {
        change(text);
    } catch (const std::invalid_argument& refused) {
        throw ProfileError(std::string("cannot store the value: ") + refused.what());
    }
    try {
        // The backup is written first, and only when a previous file existed; if it fails, the
        // project file has not been touched.
        if (backup == Backup::Keep && previous) {
            std::filesystem::path backupPath = path;
            backupPath += ".bak";
            profile::replaceFileAtomically(backupPath, *previous, ops);
        }
        profile::replaceFileAtomically(path, text.bytes(), ops);
    } catch (const profile::FileWriteError& error) {
        throw ProfileError(error.what());
    }
}

}  // namespace tractview::projpick
