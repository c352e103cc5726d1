// Small dBase files written byte by byte, so each test shows the exact table
// it reads; and a temporary folder to keep them in.
#pragma once

#include "platform/testsupport/TempFolder.h"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tractview::dbase::testing {

struct FixtureField {
    std::string name;
    char type;  // C, N, F, L, D
    int width;
    int decimals = 0;
};

struct FixtureRecord {
    std::vector<std::string> values;  // raw bytes of each field, padded by the writer
    bool deleted = false;
};

// Character, logical and date fields are padded on the right, numbers on the left.
inline std::string dbfBytes(const std::vector<FixtureField>& fields,
                            const std::vector<FixtureRecord>& records) {
    const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
    int recordLength = 1;
    for (const FixtureField& field : fields) {
        recordLength += field.width;
    }
    auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    };
    std::string out;
    out += '\x03';
    out += std::string{'\x7c', '\x01', '\x01'};  // last update 2024-01-01
    put(out, static_cast<std::uint32_t>(records.size()), 4);
    put(out, headerLength, 2);
    put(out, recordLength, 2);
    out.append(20, '\0');
    for (const FixtureField& field : fields) {
        std::string name = field.name;
        name.resize(11, '\0');
        out += name;
        out += field.type;
        out.append(4, '\0');
        out += static_cast<char>(field.width);
        out += static_cast<char>(field.decimals);
        out.append(14, '\0');
    }
    out += '\r';
    for (const FixtureRecord& record : records) {
        out += record.deleted ? '*' : ' ';
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string value = i < record.values.size() ? record.values[i] : "";
            const auto width = static_cast<std::size_t>(fields[i].width);
            value.resize(std::min(value.size(), width));
            const std::string padding(width - value.size(), ' ');
            const bool number = fields[i].type == 'N' || fields[i].type == 'F';
            out += number ? padding + value : value + padding;
        }
    }
    out += '\x1a';
    return out;
}

using tractview::test_support::readBytes;
using tractview::test_support::TempFolder;
using tractview::test_support::writeBytes;

// The sample table most tests use: one field of each kind, a Latin-1 name, a
// blank record and a deleted one.
inline std::string mineralsTable() {
    return dbfBytes({{"NAME", 'C', 10},
                     {"POP", 'N', 8},
                     {"AREA", 'N', 10, 3},
                     {"OK", 'L', 1},
                     {"FOUND", 'D', 8}},
                    {{{"Gold", "12", "1.500", "T", "20200131"}},
                     {{"", "", "", "?", ""}},
                     {{"Caf\xe9", "-3", "2.250", "F", "20011231"}},
                     {{"Gone", "1", "1.000", "T", "20000101"}, true}});
}

}  // namespace tractview::dbase::testing
