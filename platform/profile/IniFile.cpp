/*
 * Reads and edits one INI file by loading its whole text into an IniText on every call, so no
 * state is kept between calls. A read looks up the value and cuts it to the caller's buffer size.
 * An edit loads the text, applies a change to it, and writes back through replaceFileAtomically
 * only when the bytes differ.
 */
#include "platform/profile/IniFile.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace tractview::profile {

namespace {

// Keeps at most bufferSize - 1 characters, then drops trailing NULs. For example, "abc\0\0" with
// size 5 keeps "abc\0" and answers "abc". Size 0 returns empty here, because bufferSize - 1 would
// wrap and keep everything.
std::string cutToBuffer(std::string_view value, size_t bufferSize) {
    if (bufferSize == 0) {
        return {};
    }
    std::string_view kept = value.substr(0, bufferSize - 1);
    size_t last = kept.find_last_not_of('\0');
    return std::string(kept.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

}  // namespace

IniFile::IniFile(std::filesystem::path path, FileOps& ops) : path_(std::move(path)), ops_(ops) {}

std::optional<IniText> IniFile::load() const {
    std::error_code ec;
    auto status = std::filesystem::status(path_, ec);
    // A missing file reads as empty text, so a write creates it.
    if (status.type() == std::filesystem::file_type::not_found) {
        return IniText();
    }
    // A folder, a status error or a file over kMaxFileSize counts as unreadable: readString then
    // uses the default, and edit refuses.
    if (ec || status.type() != std::filesystem::file_type::regular ||
        std::filesystem::file_size(path_, ec) > kMaxFileSize || ec) {
        return std::nullopt;
    }
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that exists but does not open leaves the stream failed, which answers nullopt.
    if (!in || in.bad()) {
        return std::nullopt;
    }
    return IniText(std::move(bytes).str());
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue, size_t bufferSize) const {
    std::optional<std::string> value;
    if (auto text = load()) {
        value = text->value(section, key);
    }
    return cutToBuffer(value ? std::string_view(*value) : defaultValue, bufferSize);
}

void IniFile::edit(const std::function<void(IniText&)>& change) {
    std::optional<IniText> text = load();
    if (!text) {
        // Refusing here keeps an unreadable file from being replaced by a change applied to an
        // empty text.
        throw ProfileError("cannot read '" + path_.string() + "'; it is left unchanged");
    }
    std::string before = text->bytes();
    change(*text);
    std::string after = text->bytes();
    // When the bytes are unchanged, as after removing something that is not there, nothing is
    // written and the file is left untouched.
    if (after == before) {
        return;
    }
    try {
        replaceFileAtomically(path_, after, ops_);
    } catch (const FileWriteError& error) {
        // Callers only need to handle ProfileError, and the message keeps the failing step and the
        // path.
        throw ProfileError(error.what());
    }
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    edit([&](IniText& text) { text.setValue(section, key, value); });
}

void IniFile::deleteKey(std::string_view section, std::string_view key) {
    edit([&](IniText& text) { text.removeKey(section, key); });
}

void IniFile::deleteSection(std::string_view section) {
    edit([&](IniText& text) { text.removeSection(section); });
}

}  // namespace tractview::profile
