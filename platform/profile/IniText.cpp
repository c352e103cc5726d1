/*
 * Keeps an INI file as a vector of lines, each with its own terminator, plus any UTF-8 byte order
 * mark, so bytes() can rebuild the input exactly. Nothing is parsed in advance: kind() classifies
 * a line from its trimmed text on each lookup, and findSection and findKey scan for the first
 * case-insensitive match. A section runs up to the next header. Edits change, insert or erase
 * whole lines, and new lines take the file's first terminator, so every other line keeps its
 * bytes.
 */
#include "platform/profile/IniText.h"

#include <algorithm>
#include <stdexcept>

namespace tractview::profile {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Cuts only spaces and tabs, and an all-blank text becomes empty.
std::string_view trim(std::string_view text) {
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Only ASCII letters fold, so matching does not depend on the locale, and other bytes match only
// exactly.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator equal also compares lengths, so "Key" does not match "Keys".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// "'a b'" gives "a b", while "'a" or a single quote character stays as it is.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// A line break would start a new line, and a ']' would end the header early. A key holding '=' or
// starting with '[' or ';' would read back as another key, a section or a comment.
void checkWritable(std::string_view section, std::string_view key, std::string_view value) {
    std::string_view name = trim(key);
    if (hasLineBreak(section) || section.find(']') != section.npos) {
        throw std::invalid_argument("section name cannot be written: " + std::string(section));
    }
    if (hasLineBreak(key) || key.find('=') != key.npos || name.starts_with('[') ||
        name.starts_with(';')) {
        throw std::invalid_argument("key name cannot be written: " + std::string(key));
    }
    if (hasLineBreak(value)) {
        throw std::invalid_argument("a value cannot hold a line break");
    }
}

}  // namespace

IniText::IniText(std::string bytes) {
    size_t start = 0;
    // The mark is kept apart so that a header on the first line is still found, and bytes() writes
    // the mark back first.
    if (std::string_view(bytes).starts_with(kUtf8Bom)) {
        bom_ = kUtf8Bom;
        start = kUtf8Bom.size();
    }
    while (start < bytes.size()) {
        size_t lf = bytes.find('\n', start);
        // The last line without a newline gets an empty terminator, so bytes() adds none.
        if (lf == std::string::npos) {
            lines_.push_back({bytes.substr(start), ""});
            break;
        }
        // Only a CR right before an LF counts as part of the terminator; a lone CR stays in the
        // text. For example, "a\r\nb" gives {"a", "\r\n"} and {"b", ""}.
        bool crlf = lf > start && bytes[lf - 1] == '\r';
        size_t textEnd = crlf ? lf - 1 : lf;
        lines_.push_back({bytes.substr(start, textEnd - start), crlf ? "\r\n" : "\n"});
        start = lf + 1;
    }
    // New lines follow the first terminator of the file; a file without any is
    // written in the style of this platform.
    auto terminated = std::find_if(lines_.begin(), lines_.end(),
                                   [](const Line& line) { return !line.end.empty(); });
    newline_ = terminated == lines_.end() ? "\n" : terminated->end;
}

std::string_view IniText::content(size_t index) const {
    return lines_[index].text;
}

IniText::Kind IniText::kind(size_t index) const {
    std::string_view text = trim(content(index));
    // Any line starting with '[' is a header, even without a closing ']'. Lines starting with ';'
    // or holding no '=' are Other.
    if (text.starts_with('[')) {
        return Kind::Section;
    }
    if (text.starts_with(';') || text.find('=') == std::string_view::npos) {
        return Kind::Other;
    }
    return Kind::Key;
}

std::string_view IniText::sectionName(size_t index) const {
    // For " [ Main ] ; x", the name is "Main": it skips the '[', stops at the first ']' (or at the
    // end when there is none) and trims.
    std::string_view text = trim(content(index)).substr(1);
    return trim(text.substr(0, text.find(']')));
}

std::string_view IniText::keyName(size_t index) const {
    std::string_view text = content(index);
    // Takes the text before the first '='. kind() has already found an '=' for any line treated as
    // a key.
    return trim(text.substr(0, text.find('=')));
}

std::optional<size_t> IniText::findSection(std::string_view section) const {
    std::string_view wanted = trim(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (kind(i) == Kind::Section && equalsIgnoringCase(sectionName(i), wanted)) {
            return i;
        }
    }
    return std::nullopt;
}

// Answers one past the section's last line, which is the next header or the end of the text, so
// the range includes comments and blanks.
size_t IniText::sectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && kind(i) != Kind::Section) {
        ++i;
    }
    return i;
}

std::optional<size_t> IniText::findKey(size_t header, std::string_view key) const {
    std::string_view wanted = trim(key);
    size_t end = sectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        if (kind(i) == Kind::Key && equalsIgnoringCase(keyName(i), wanted)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
    auto header = findSection(section);
    if (!header) {
        return std::nullopt;
    }
    auto line = findKey(*header, key);
    if (!line) {
        return std::nullopt;
    }
    std::string_view text = content(*line);
    // Everything after the first '=' is the value, so a value may itself hold '='.
    return std::string(unquote(trim(text.substr(text.find('=') + 1))));
}

void IniText::insertLine(size_t at, std::string text) {
    // The line before the new one may be the last of the file and lack a terminator.
    if (at > 0 && lines_[at - 1].end.empty()) {
        lines_[at - 1].end = newline_;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  Line{std::move(text), newline_});
}

void IniText::setValue(std::string_view section, std::string_view key, std::string_view value) {
    checkWritable(section, key, value);
    auto header = findSection(section);
    if (!header) {
        // A blank line keeps a new section apart from the text before it.
        if (!lines_.empty() && !trim(content(lines_.size() - 1)).empty()) {
            insertLine(lines_.size(), "");
        }
        insertLine(lines_.size(), "[" + std::string(trim(section)) + "]");
        insertLine(lines_.size(), std::string(trim(key)) + "=" + std::string(value));
        return;
    }
    if (auto line = findKey(*header, key)) {
        // Keep the key as spelt in the file, and the blanks after the '='.
        std::string& text = lines_[*line].text;
        // For "Port = 1" set to 2, the line keeps "Port = " and becomes "Port = 2". For "Port =",
        // valueStart is npos, so the min keeps the whole line.
        size_t valueStart = text.find_first_not_of(kBlanks, text.find('=') + 1);
        text = text.substr(0, std::min(valueStart, text.size())) + std::string(value);
        return;
    }
    // After the section's last key, so comments and blank lines that lead into
    // the next section stay with it.
    size_t at = *header + 1;
    // For [a], x=1, ; note, [b], the new key goes right after x=1, ahead of the comment. In a
    // section with no keys, it goes right after the header.
    for (size_t i = at; i < sectionEnd(*header); ++i) {
        if (kind(i) == Kind::Key) {
            at = i + 1;
        }
    }
    insertLine(at, std::string(trim(key)) + "=" + std::string(value));
}

bool IniText::removeKey(std::string_view section, std::string_view key) {
    auto header = findSection(section);
    if (!header) {
        return false;
    }
    auto line = findKey(*header, key);
    if (!line) {
        return false;
    }
    // Only the first match is erased, so a later duplicate becomes the one value() finds.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
    return true;
}

bool IniText::removeSection(std::string_view section) {
    auto header = findSection(section);
    if (!header) {
        return false;
    }
    // Erases from the header up to sectionEnd, so comments before the next header go too; a later
    // section with the same name remains.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd(*header)));
    return true;
}

std::string IniText::bytes() const {
    // Writes the mark first, then each line followed by its own terminator.
    std::string out = bom_;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.end;
    }
    return out;
}

}  // namespace tractview::profile
