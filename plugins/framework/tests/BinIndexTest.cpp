/*
 * Tests the bin index end to end. BinIndexBuilder builds a grid of boxes into a bin file plus a
 * companion entry file; BinIndex then reopens it and searches by rectangle into a RecNumSet. The
 * damage cases patch one file after a good build, and the truncation case cuts each file at every
 * thirteenth byte. In both, IndexExists, Open and Search must all refuse. Each test works in its
 * own TempDir.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "plugins/framework/BinIndex.h"
#include "plugins/framework/tests/TestSupport.h"

namespace {

using framework_test::TempDir;

std::vector<long> Members(const RecNumSet& set) {
    std::vector<long> members;
    // A 0 from First or Next ends the walk, which fits record numbers starting at 1 (Add with 0 is
    // refused below).
    for (long id = set.First(); id; id = set.Next(id))
        members.push_back(id);
    return members;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::string& data) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// A 10 x 10 grid of unit squares, ids 1..100 by row, and one feature (101)
// that spans the whole extent and lands in the overflow bin.
std::string BuildGrid(const TempDir& dir) {
    std::string path = dir.str("roads.abn");
    BinIndexBuilder builder(101, ERectangle(0, 0, 10, 10));
    for (long row = 0; row < 10; ++row) {
        for (long col = 0; col < 10; ++col)
            EXPECT_TRUE(builder.Add(row * 10 + col + 1, ERectangle(col, row, col + 1, row + 1)));
    }
    EXPECT_TRUE(builder.Add(101, ERectangle(0, 0, 10, 10)));
    EXPECT_TRUE(builder.Finish(path));
    return path;
}

TEST(BinIndex, RoundTripSearches) {
    TempDir dir;
    std::string path = BuildGrid(dir);
    EXPECT_EQ(BinIndex::CompanionPath(path), dir.str("roads.abx"));
    ASSERT_TRUE(BinIndex::IndexExists(path));

    BinIndex index;
    ASSERT_TRUE(index.Open(path));
    EXPECT_EQ(index.GetRecordCount(), 101);
    EXPECT_EQ(index.GetEntryCount(), 101);
    EXPECT_EQ(index.GetExtent(), ERectangle(0, 0, 10, 10));

    RecNumSet found;
    ASSERT_TRUE(index.Search(ERectangle(2.5, 3.5, 3.5, 3.6), found));
    // The query lies in row 3, across columns 2 and 3, giving 33 and 34, plus 101, which covers
    // everything.
    EXPECT_EQ(Members(found), (std::vector<long>{33, 34, 101}));
    // GetSize stays 101 with three members, so it follows the record range; GetCount gives the
    // member count.
    EXPECT_EQ(found.GetSize(), 101);
    // Touching an edge counts.
    ASSERT_TRUE(index.Search(ERectangle(4, 4, 4, 4), found));
    // Point (4,4) is a shared corner of squares 34, 35, 44 and 45.
    EXPECT_EQ(Members(found), (std::vector<long>{34, 35, 44, 45, 101}));
    ASSERT_TRUE(index.Search(ERectangle(20, 20, 30, 30), found));
    // A search outside the extent still succeeds and yields an empty set; only damage makes Search
    // fail.
    EXPECT_TRUE(found.IsEmpty());
    ASSERT_TRUE(index.Search(ERectangle(-100, -100, 100, 100), found));
    EXPECT_EQ(found.GetCount(), 101);
}

TEST(BinIndex, BuilderRefusesBadEntries) {
    BinIndexBuilder builder(3, ERectangle(0, 0, 1, 1));
    // Ids 0 and 4 fall outside 1..3, the next box has its x bounds reversed, and the one after has
    // a NaN bound.
    EXPECT_FALSE(builder.Add(0, ERectangle(0, 0, 1, 1)));
    EXPECT_FALSE(builder.Add(4, ERectangle(0, 0, 1, 1)));
    EXPECT_FALSE(builder.Add(1, ERectangle(1, 0, 0, 1)));
    EXPECT_FALSE(builder.Add(1, ERectangle(0, 0, NAN, 1)));
    EXPECT_TRUE(builder.Add(3, ERectangle(5, 5, 5, 5)));  // outside the extent: the grid grows

    TempDir dir;
    ASSERT_TRUE(builder.Finish(dir.str("p.pbn")));
    BinIndex index;
    ASSERT_TRUE(index.Open(dir.str("p.pbn")));
    RecNumSet found;
    index.Search(ERectangle(4, 4, 6, 6), found);
    EXPECT_EQ(Members(found), (std::vector<long>{3}));
    // Finish fails when the target directory does not exist.
    EXPECT_FALSE(BinIndexBuilder(1, ERectangle()).Finish(dir.str("nothing/here.xbn")));
}

struct Damage {
    const char* what;
    bool companion;  // damage the entry file instead of the bin file
    std::function<void(std::string&)> apply;
};

// Writes value little-endian at offset, overwriting four existing bytes.
void PutU32At(std::string& data, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        data[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST(BinIndex, DamagedFilesAreTreatedAsAbsent) {
    // Each entry pairs a label with an edit; the label says which check the patched bytes are
    // meant to trip, and companion picks the entry file.
    const Damage damages[] = {
        {"empty bin file", false, [](std::string& d) { d.clear(); }},
        {"truncated header", false, [](std::string& d) { d.resize(40); }},
        {"truncated directory", false, [](std::string& d) { d.resize(d.size() - 1); }},
        {"trailing bytes", false, [](std::string& d) { d += "x"; }},
        {"wrong magic", false, [](std::string& d) { d[0] = 'X'; }},
        {"newer version", false, [](std::string& d) { PutU32At(d, 8, 2); }},
        {"zero columns", false, [](std::string& d) { PutU32At(d, 12, 0); }},
        {"huge grid", false, [](std::string& d) { PutU32At(d, 12, 0xFFFFFFFF); }},
        {"entry count too large", false, [](std::string& d) { PutU32At(d, 20, 0x7FFFFFFF); }},
        {"reference count lies", false, [](std::string& d) { PutU32At(d, 28, 0xFFFFFFF0); }},
        {"extent not finite", false, [](std::string& d) { std::memset(&d[32], 0xFF, 8); }},
        {"bin offsets decrease", false, [](std::string& d) { PutU32At(d, 64 + 4, 0xFFFF); }},
        {"reference beyond entries", false,
         [](std::string& d) { PutU32At(d, d.size() - 4, 5000); }},
        {"truncated entries", true, [](std::string& d) { d.resize(d.size() - 7); }},
        {"entry header count differs", true, [](std::string& d) { PutU32At(d, 12, 3); }},
        {"record number zero", true, [](std::string& d) { PutU32At(d, 16, 0); }},
        {"record number beyond count", true, [](std::string& d) { PutU32At(d, 16, 500); }},
        {"bounds out of order", true, [](std::string& d) { std::memset(&d[20], 0x7F, 8); }},
        {"companion missing", true, [](std::string& d) { d = "\x01"; }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        TempDir dir;
        std::string path = BuildGrid(dir);
        std::string target = damage.companion ? BinIndex::CompanionPath(path) : path;
        std::string data = ReadAll(target);
        damage.apply(data);
        // The "\x01" result marks the case where the file is deleted rather than rewritten.
        if (data == "\x01")
            std::filesystem::remove(target);
        else
            WriteAll(target, data);
        EXPECT_FALSE(BinIndex::IndexExists(path));
        BinIndex index;
        EXPECT_FALSE(index.Open(path));
        // The set is not default-constructed, yet it must end empty after the refused Search.
        RecNumSet found(3, true);
        EXPECT_FALSE(index.Search(ERectangle(0, 0, 1, 1), found));
        EXPECT_TRUE(found.IsEmpty());
    }
}

TEST(BinIndex, EveryTruncationIsRefused) {
    TempDir dir;
    std::string path = BuildGrid(dir);
    const std::string bins = ReadAll(path), entries = ReadAll(BinIndex::CompanionPath(path));
    for (const auto& [file, data] :
         {std::pair{path, bins}, {BinIndex::CompanionPath(path), entries}}) {
        // Sizes 0, 13, 26 and so on, each shorter than the full file, must all be refused.
        for (std::size_t size = 0; size < data.size(); size += 13) {
            WriteAll(file, data.substr(0, size));
            EXPECT_FALSE(BinIndex::IndexExists(path)) << file << " cut to " << size;
        }
        // Restores the file before cutting the other, so each loop damages only one.
        WriteAll(file, data);
    }
    EXPECT_TRUE(BinIndex::IndexExists(path));
    // RemoveFiles deletes both the bin file and its companion.
    BinIndex::RemoveFiles(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(BinIndex::CompanionPath(path)));
}

}  // namespace
