// The text of an INI file as a list of lines, looked up and edited with
// private-profile rules while every untouched byte stays as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tractview::profile {

class IniText {
  public:
    // Splits `bytes` into lines; any text is accepted.
    explicit IniText(std::string bytes = {});

    // The value of the first `key` in the first section named `section`, both
    // matched without regard to case. Blanks around the value and one pair of
    // matching quotes are dropped. Empty optional when section or key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Sets the value of the first matching key, or adds the key at the end of the
    // section, or adds the section at the end of the text. Throws
    // std::invalid_argument for names or values that would change the structure
    // of the file (line breaks, a ']' in a section name, a key read as a
    // section, comment or assignment).
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    // Remove the first matching key, or the section with every line in it.
    // They answer whether anything was removed.
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

    // The whole text; after no edits it equals the bytes given.
    std::string bytes() const;

  private:
    struct Line {
        std::string text;  // without its terminator
        std::string end;   // "\r\n", "\n" or "" for a last line without one
    };
    enum class Kind { Other, Section, Key };

    std::string_view content(size_t index) const;
    Kind kind(size_t index) const;
    std::string_view sectionName(size_t index) const;
    std::string_view keyName(size_t index) const;
    std::optional<size_t> findSection(std::string_view section) const;
    size_t sectionEnd(size_t header) const;
    std::optional<size_t> findKey(size_t header, std::string_view key) const;
    void insertLine(size_t at, std::string text);

    std::vector<Line> lines_;
    std::string newline_;  // the terminator of new lines: the file's own style
    std::string bom_;      // a UTF-8 byte order mark the file starts with
};

}  // namespace tractview::profile
