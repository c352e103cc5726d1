// The keys and string values of one hive, and the text file they are kept in.
//
// File format, version 1 (UTF-8 or any bytes, lines ended by LF):
//
//   tractview-registry-hive 1
//   # comment lines and blank lines are ignored
//   key "Software\\Korvath\\Vantor 2\\Data Sources"
//   value "Cad" "draftsrc.dll"
//
// The first line names the format and its version. A `key` line names a key by
// its full path; the `value` lines after it are that key's values, name then
// data. Strings are in double quotes; inside them a backslash starts an escape:
// \\ \" \n \r \t or \xHH for any byte. Keys appear in the order they were
// created, values in the order they were first written. The root of the hive
// is the key with the empty path; it always exists.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tractview::registry {

struct RegistryValue {
    std::string name;
    std::string data;

    bool operator==(const RegistryValue&) const = default;
};

struct RegistryKeyData {
    std::string path;  // backslash-separated, as first spelt
    std::vector<RegistryValue> values;
};

class HiveContents {
  public:
    HiveContents();

    // Throws DamagedHiveError naming the line when `text` is not a hive file.
    static HiveContents parse(std::string_view text);
    std::string serialise() const;

    // Paths are matched without regard to ASCII case; empty components (a
    // leading, trailing or doubled backslash) are ignored.
    const RegistryKeyData* findKey(std::string_view path) const;
    RegistryKeyData* findKey(std::string_view path);
    // Creates the key and its missing parents; existing keys keep their spelling.
    RegistryKeyData& createKey(std::string_view path);

    // Value names are matched without regard to ASCII case, too. setValue
    // answers whether anything changed; removeValue whether a value was removed.
    static const RegistryValue* findValue(const RegistryKeyData& key, std::string_view name);
    static bool setValue(RegistryKeyData& key, std::string_view name, std::string_view data);
    static bool removeValue(RegistryKeyData& key, std::string_view name);

  private:
    RegistryKeyData& addKey(std::string path);

    std::vector<RegistryKeyData> keys_;     // keys_[0] is the root
    std::map<std::string, size_t> byPath_;  // folded path -> index in keys_
};

}  // namespace tractview::registry
