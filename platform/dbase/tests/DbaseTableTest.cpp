/*
 * Tests DbaseTable on dBase files the fixture builds byte by byte. It checks fields in header
 * order with their kinds and sizes, values turned into integers, reals, dates and UTF-8 text,
 * nulls for blank fields, and nullopt for deleted records. Other tests check which code page
 * decodes text, and that damaged or non-dBase files end in a DbaseError rather than in invented
 * records. The last test reads a real table only when an environment variable points at the test
 * data.
 */
#include "platform/dbase/DbaseTable.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dbase/DbaseError.h"
#include "platform/dbase/tests/DbfFixture.h"

namespace tractview::dbase {
namespace {

using testing::dbfBytes;
using testing::mineralsTable;
using testing::TempFolder;
using testing::writeBytes;

class DbaseTableTest : public ::testing::Test {
  protected:
    // Writes the bytes under `name` in the temporary folder and returns that path for DbaseTable
    // to open.
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        writeBytes(folder_ / name, bytes);
        return folder_ / name;
    }

    TempFolder folder_;
};

TEST_F(DbaseTableTest, ListsFieldsInHeaderOrderWithTheirKinds) {
    DbaseTable table(write("minerals.dbf", mineralsTable()));
    const std::vector<DbaseField>& fields = table.fields();
    ASSERT_EQ(fields.size(), 5u);
    struct Expected {
        const char* name;
        DbaseFieldType type;
        int width;
        int decimals;
    };
    // The fixture writes FOUND as an 8-byte D field, yet the table reports width 10, the length of
    // its YYYY-MM-DD text; the logical OK field comes out as one-character text.
    const Expected expected[] = {{"NAME", DbaseFieldType::Text, 10, 0},
                                 {"POP", DbaseFieldType::Integer, 8, 0},
                                 {"AREA", DbaseFieldType::Real, 10, 3},
                                 {"OK", DbaseFieldType::Text, 1, 0},
                                 {"FOUND", DbaseFieldType::Date, 10, 0}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, expected[i].name);
        EXPECT_EQ(fields[i].type, expected[i].type) << fields[i].name;
        EXPECT_EQ(fields[i].width, expected[i].width) << fields[i].name;
        EXPECT_EQ(fields[i].decimals, expected[i].decimals) << fields[i].name;
    }
    // Lookup ignores case and yields nullopt for an unknown name.
    EXPECT_EQ(table.fieldIndex("area"), 2u);
    EXPECT_EQ(table.fieldIndex("Found"), 4u);
    EXPECT_EQ(table.fieldIndex("MISSING"), std::nullopt);
}

TEST_F(DbaseTableTest, ReadsValuesNullsAndPassesOverDeletedRecords) {
    DbaseTable table(write("minerals.dbf", mineralsTable()));
    EXPECT_EQ(table.recordCount(), 4);

    const auto first = table.readRecord(0);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[0], DbaseValue(std::string("Gold")));
    // POP is stored as right-aligned text "12" and comes back as a whole number; AREA's "1.500"
    // comes back as a real.
    EXPECT_EQ((*first)[1], DbaseValue(std::int64_t{12}));
    EXPECT_EQ((*first)[2], DbaseValue(1.5));
    EXPECT_EQ((*first)[3], DbaseValue(std::string("T")));
    EXPECT_EQ((*first)[4], DbaseValue(std::string("2020-01-31")));

    const auto blank = table.readRecord(1);
    ASSERT_TRUE(blank);
    // Field 3 is left out because the blank record holds '?' in its logical field.
    for (std::size_t field : {0u, 1u, 2u, 4u}) {
        EXPECT_TRUE(isNull((*blank)[field])) << "field " << field;
    }

    const auto third = table.readRecord(2);
    ASSERT_TRUE(third);
    EXPECT_EQ(toText((*third)[0]), "Caf\xc3\xa9") << "no code page file means Latin-1";
    EXPECT_EQ(toText((*third)[1]), "-3");
    EXPECT_EQ(toText((*third)[2]), "2.25");

    // The deleted record still occupies index 3, which is why recordCount() above is 4; reading at
    // 4 or below 0 throws.
    EXPECT_EQ(table.readRecord(3), std::nullopt) << "record 3 is marked deleted";
    EXPECT_THROW(table.readRecord(4), DbaseError);
    EXPECT_THROW(table.readRecord(-1), DbaseError);
}

TEST_F(DbaseTableTest, DecodesTextByTheCodePageFileBesideTheTable) {
    const std::string utf8Name = "Caf\xc3\xa9";
    const auto path = write("utf.dbf", dbfBytes({{"NAME", 'C', 10}}, {{{utf8Name}}}));
    write("utf.cpg", "UTF-8");
    DbaseTable table(path);
    EXPECT_EQ(toText(table.readRecord(0)->at(0)), utf8Name);
}

// Texts come out as UTF-8 from the code page the table names: the .cpg file beside
// it, else the language driver byte at offset 29; Latin-1 when it names none the
// driver knows.
TEST_F(DbaseTableTest, DecodesTextByTheLanguageDriverByte) {
    struct Case {
        const char* what;
        unsigned char languageDriver;
        const char* codePageFile;  // null for none
        std::string stored;
        std::string expected;  // UTF-8
    };
    // The .cpg case sets the same byte as the 852 case but names 1251, so getting the 1251 text
    // shows that the file wins over the byte.
    const Case cases[] = {
        {"central European DOS (852)", 0x64, nullptr,
         "\x9d\xa2"
         "d\xab",
         "\xc5\x81\xc3\xb3"
         "d\xc5\xba"},
        {"Japanese (932)", 0x13, nullptr, "\x93\x8c\x8b\x9e", "\xe6\x9d\xb1\xe4\xba\xac"},
        {"Cyrillic Windows (1251)", 0xc9, nullptr, "\xcc\xee\xf1\xea\xe2\xe0",
         "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0"},
        {"the .cpg file before the byte", 0x64, "1251", "\xcc\xee", "\xd0\x9c\xd0\xbe"},
        {"no code page named", 0x00, nullptr, "Caf\xe9", "Caf\xc3\xa9"},
        {"a byte the driver does not know", 0xee, nullptr, "Caf\xe9", "Caf\xc3\xa9"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case keeps one case's .cpg file from lying beside another case's
        // table.
        const std::string name = "t" + std::to_string(n++);
        std::string bytes = dbfBytes({{"NAME", 'C', 10}}, {{{c.stored}}});
        bytes[29] = static_cast<char>(c.languageDriver);
        const auto path = write(name + ".dbf", bytes);
        if (c.codePageFile != nullptr) {
            write(name + ".cpg", c.codePageFile);
        }
        DbaseTable table(path);
        EXPECT_EQ(toText(table.readRecord(0)->at(0)), c.expected) << c.what;
    }
}

// Opening or reading each of these must end in an error, never in a crash or
// in made-up records.
TEST_F(DbaseTableTest, RefusesWhatIsNotADbaseTable) {
    const std::string good = mineralsTable();
    std::string headerBeyondFile = good.substr(0, 40);
    // Bytes 8 and 9 hold the header length, little-endian; 0xff and 0x7f make it 0x7fff, which is
    // 32767 bytes, while only 40 bytes exist.
    headerBeyondFile[8] = '\xff';
    headerBeyondFile[9] = '\x7f';
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"text", "NAME,POP\nGold,12\n"},
        {"header cut short", good.substr(0, 20)},
        {"header length beyond the file", headerBeyondFile},
    };
    for (const Case& c : cases) {
        const auto path = write("bad.dbf", c.bytes);
        // Either opening the file or reading any record must throw; the loop reaches every record
        // the header claims.
        EXPECT_THROW(
            {
                DbaseTable table(path);
                for (std::int64_t record = 0; record < table.recordCount(); ++record) {
                    table.readRecord(record);
                }
            },
            DbaseError)
            << c.what;
    }
    // The error for a missing table must name the file.
    try {
        DbaseTable table(folder_ / "missing.dbf");
        ADD_FAILURE() << "a missing table opened";
    } catch (const DbaseError& error) {
        EXPECT_NE(std::string(error.what()).find("missing.dbf"), std::string::npos);
    }
}

TEST_F(DbaseTableTest, ReportsRecordsCutOffByAShortFile) {
    std::string bytes = mineralsTable();
    // Keep the header and the first record only; the header still counts four.
    const std::size_t headerLength = 32 + 5 * 32 + 1;
    const std::size_t recordLength = 1 + 10 + 8 + 10 + 1 + 8;
    // A record is 1 deletion byte plus the five field widths, 38 bytes. The header is 32 bytes
    // plus 32 per field plus the terminator, 193 bytes. So the file is cut at 231 bytes.
    const auto path = write("short.dbf", bytes.substr(0, headerLength + recordLength));
    DbaseTable table(path);
    EXPECT_TRUE(table.readRecord(0));
    // Only the first record is whole; the three that the header still counts beyond it must throw
    // rather than read as partial data.
    for (std::int64_t record = 1; record < table.recordCount(); ++record) {
        EXPECT_THROW(table.readRecord(record), DbaseError) << record;
    }
}

TEST_F(DbaseTableTest, ReadsTheStateBoundariesTable) {
    // The real table is found only through TRACTVIEW_TESTDATA; without that variable, or without
    // the file, the test is skipped instead of failing.
    const char* testdata = std::getenv("TRACTVIEW_TESTDATA");
    const std::filesystem::path file =
        std::filesystem::path(testdata ? testdata : "") / "gis/conus/states_conus.dbf";
    if (testdata == nullptr || !std::filesystem::exists(file)) {
        GTEST_SKIP() << "the real state boundaries table is not present: " << file;
    }
    DbaseTable table(file);
    ASSERT_TRUE(table.fieldIndex("NAME"));
    EXPECT_EQ(table.fields().front().name, "STATEFP");
    EXPECT_GE(table.recordCount(), 48);
    bool foundColorado = false;
    for (std::int64_t record = 0; record < table.recordCount(); ++record) {
        // Deleted records come back as nullopt and are passed over.
        if (auto values = table.readRecord(record)) {
            foundColorado |= toText(values->at(*table.fieldIndex("NAME"))) == "Colorado";
        }
    }
    EXPECT_TRUE(foundColorado);
}

}  // namespace
}  // namespace tractview::dbase
