/*
 * Reads and writes the line-based hive text and holds its keys in memory. Keys sit in a vector in
 * creation order, with the root at index 0. A map from each case-folded path to its index answers
 * lookups. Lookups normalise and fold the path first. createKey walks the path one component at a
 * time from the root, adding each missing key. parse rebuilds the contents line by line through
 * LineReader; serialise writes them back out with quote, the inverse of LineReader's unescaping.
 */
#include "platform/registry/HiveContents.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/registry/RegistryError.h"

namespace tractview::registry {

namespace {

constexpr std::string_view kHeader = "tractview-registry-hive";
constexpr std::string_view kVersion = "1";

// Only ASCII A to Z are lowered. Bytes of 0x80 and above are unchanged, so non-ASCII names must
// match byte for byte.
char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string fold(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), foldAscii);
    return folded;
}

// The loop runs while start is at most the size, so the last component is taken even without a
// trailing backslash. Empty pieces are dropped: "\\A\\\\B\\" yields {"A", "B"}, and an empty path
// yields no components.
std::vector<std::string_view> pathComponents(std::string_view path) {
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) {
            components.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return components;
}

// Keeps each component's spelling and only rebuilds the separators, so "\\A\\\\B\\" becomes
// "A\\B".
std::string normalisedPath(std::string_view path) {
    std::string joined;
    for (std::string_view component : pathComponents(path)) {
        if (!joined.empty()) {
            joined += '\\';
        }
        joined += component;
    }
    return joined;
}

// Control bytes without a named escape become \xHH; 0x1B, for instance, becomes "\x1B". Bytes of
// 0x80 and above are copied raw, which LineReader reads back unchanged.
std::string quote(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\x";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// The wanted name is folded once when the predicate is made; each candidate name is folded on
// every comparison.
auto sameName(std::string_view name) {
    return [wanted = fold(name)](const RegistryValue& value) { return fold(value.name) == wanted; };
}

// Accepts both letter cases and answers -1 for anything that is not a hexadecimal digit.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = foldAscii(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// Reads the words of one line: bare words up to a blank, quoted strings with
// their escapes undone.
class LineReader {
  public:
    LineReader(std::string_view line, size_t number) : line_(line), number_(number) {}

    [[noreturn]] void fail(const std::string& why) const {
        throw DamagedHiveError("damaged registry hive, line " + std::to_string(number_) + ": " +
                               why);
    }

    // Skips blanks first, so trailing spaces or tabs still count as the end of the line.
    bool atEnd() {
        skipBlanks();
        return pos_ == line_.size();
    }

    // Answers an empty view at the end of the line. That is how blank lines and missing words are
    // detected.
    std::string_view word() {
        skipBlanks();
        size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t') {
            ++pos_;
        }
        return line_.substr(start, pos_ - start);
    }

    // On success pos_ is left just past the closing quote, so the caller can read the next word or
    // check atEnd.
    std::string quoted() {
        skipBlanks();
        if (pos_ == line_.size() || line_[pos_] != '"') {
            fail("a quoted string is expected");
        }
        std::string out;
        for (++pos_; pos_ < line_.size(); ++pos_) {
            char c = line_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            out += c == '\\' ? escaped() : c;
        }
        fail("a quoted string is not closed");
    }

  private:
    char escaped() {
        if (++pos_ == line_.size()) {
            fail("a quoted string ends in a backslash");
        }
        switch (line_[pos_]) {
            case '\\':
                return '\\';
            case '"':
                return '"';
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            case 'x': {
                // Each digit is bounds-checked before it is read, so a line ending in "\x4" fails
                // instead of reading past the end.
                int high = pos_ + 1 < line_.size() ? hexDigit(line_[pos_ + 1]) : -1;
                int low = pos_ + 2 < line_.size() ? hexDigit(line_[pos_ + 2]) : -1;
                if (high < 0 || low < 0) {
                    fail("\\x needs two hexadecimal digits");
                }
                pos_ += 2;
                // The two digits form one byte: "\x7F" gives 7*16+15 = 127.
                return static_cast<char>(high * 16 + low);
            }
            default:
                fail("unknown escape \\" + std::string(1, line_[pos_]));
        }
    }

    void skipBlanks() {
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) {
            ++pos_;
        }
    }

    std::string_view line_;
    size_t number_;
    size_t pos_ = 0;
};

}  // namespace

// Makes the root key with the empty path at index 0. createKey starts every walk from that index.
HiveContents::HiveContents() {
    addKey("");
}

// Does not check for an existing path; emplace would keep the old map entry. Callers therefore
// look the path up first. The push_back can move keys_, which invalidates earlier references to
// keys.
RegistryKeyData& HiveContents::addKey(std::string path) {
    byPath_.emplace(fold(path), keys_.size());
    keys_.push_back({std::move(path), {}});
    return keys_.back();
}

// Normalises and then folds, so "software\\X\\" finds a key first spelt "Software\\X".
const RegistryKeyData* HiveContents::findKey(std::string_view path) const {
    auto found = byPath_.find(fold(normalisedPath(path)));
    return found == byPath_.end() ? nullptr : &keys_[found->second];
}

RegistryKeyData* HiveContents::findKey(std::string_view path) {
    return const_cast<RegistryKeyData*>(std::as_const(*this).findKey(path));
}

// Each child path is built from the parent's stored spelling. With "Software" present,
// createKey("SOFTWARE\\New") makes "Software\\New". An empty path answers the root.
RegistryKeyData& HiveContents::createKey(std::string_view path) {
    size_t current = 0;
    for (std::string_view component : pathComponents(path)) {
        std::string parent = keys_[current].path;
        std::string child =
            parent.empty() ? std::string(component) : parent + '\\' + std::string(component);
        auto found = byPath_.find(fold(child));
        if (found != byPath_.end()) {
            current = found->second;
        } else {
            addKey(std::move(child));
            current = keys_.size() - 1;
        }
    }
    return keys_[current];
}

const RegistryValue* HiveContents::findValue(const RegistryKeyData& key, std::string_view name) {
    auto found = std::find_if(key.values.begin(), key.values.end(), sameName(name));
    return found == key.values.end() ? nullptr : &*found;
}

// The name keeps the spelling of its first write. Answering false for unchanged data lets
// HiveStore::update skip rewriting the file.
bool HiveContents::setValue(RegistryKeyData& key, std::string_view name, std::string_view data) {
    auto found = std::find_if(key.values.begin(), key.values.end(), sameName(name));
    if (found == key.values.end()) {
        key.values.push_back({std::string(name), std::string(data)});
        return true;
    }
    if (found->data == data) {
        return false;
    }
    found->data = data;
    return true;
}

bool HiveContents::removeValue(RegistryKeyData& key, std::string_view name) {
    auto found = std::find_if(key.values.begin(), key.values.end(), sameName(name));
    if (found == key.values.end()) {
        return false;
    }
    key.values.erase(found);
    return true;
}

HiveContents HiveContents::parse(std::string_view text) {
    HiveContents contents;
    RegistryKeyData* current = nullptr;
    std::set<std::string> listed;  // keys named by a line, not made as parents
    size_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Dropping a trailing CR lets files with CRLF line ends parse.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        LineReader reader(line, number);
        if (number == 1) {
            if (reader.word() != kHeader) {
                reader.fail("not a registry hive");
            }
            if (reader.word() != kVersion || !reader.atEnd()) {
                reader.fail("unsupported hive format version");
            }
            continue;
        }
        std::string_view keyword = reader.word();
        // A comment needs '#' at the start of its first word. A blank line gives an empty word.
        if (keyword.empty() || keyword.starts_with('#')) {
            continue;
        }
        if (keyword == "key") {
            std::string path = normalisedPath(reader.quoted());
            if (!reader.atEnd()) {
                reader.fail("unexpected text after the key");
            }
            if (!listed.insert(fold(path)).second) {
                reader.fail("key listed twice");
            }
            // current stays valid until the next createKey, which happens only on a key line that
            // reassigns it.
            current = &contents.createKey(path);
        } else if (keyword == "value") {
            if (current == nullptr) {
                reader.fail("a value before any key");
            }
            std::string name = reader.quoted();
            std::string data = reader.quoted();
            if (!reader.atEnd()) {
                reader.fail("unexpected text after the value");
            }
            // The duplicate check ignores case, so "Cad" and "CAD" under one key are rejected.
            if (findValue(*current, name) != nullptr) {
                reader.fail("value listed twice");
            }
            current->values.push_back({std::move(name), std::move(data)});
        } else {
            reader.fail("unknown line");
        }
    }
    // Only empty text gets here with no lines counted. A file holding just the header parses to an
    // empty hive.
    if (number == 0) {
        throw DamagedHiveError("damaged registry hive: the file is empty");
    }
    return contents;
}

// Keys are written in vector order, and parents are always created before their children. Each key
// path is unique, so the output parses again without a "listed twice" failure.
std::string HiveContents::serialise() const {
    std::string out = std::string(kHeader) + " " + std::string(kVersion) + "\n";
    for (const RegistryKeyData& key : keys_) {
        // The root is written only when it holds values, as a key line with the path "".
        if (key.path.empty() && key.values.empty()) {
            continue;
        }
        out += "key " + quote(key.path) + "\n";
        for (const RegistryValue& value : key.values) {
            out += "value " + quote(value.name) + " " + quote(value.data) + "\n";
        }
    }
    return out;
}

}  // namespace tractview::registry
