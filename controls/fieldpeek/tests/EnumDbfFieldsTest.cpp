/*
 * Tests EnumDbfFields. Given the lister's folder and table properties, it answers the table's
 * field names in header order plus one empty last element, or nullopt after showing a critical
 * message. The cases cover real shapefile tables found through an environment variable, tables
 * written byte by byte, table names without an extension or in another case, and unreadable files.
 */
#include "controls/fieldpeek/FieldLister.h"
#include "controls/fieldpeek/tests/FieldpeekFixture.h"

#include <cstdlib>

namespace tractview::fieldpeek::test {
namespace {

using Names = std::vector<std::string>;

class EnumDbfFieldsTest : public FieldpeekTest {
  protected:
    // Both properties are set before the call, so each enumeration reads the lister's current
    // DataPath and DbaseFile.
    std::optional<Names> enumerate(const std::string& dataPath, const std::string& dbaseFile) {
        lister_.setDataPath(dataPath);
        lister_.setDbaseFile(dbaseFile);
        return lister_.EnumDbfFields();
    }

    FieldLister lister_;
};

TEST_F(EnumDbfFieldsTest, RealShapefileTablesListTheirFieldsInHeaderOrder) {
    // TRACTVIEW_TESTDATA points at the shared data. If the variable is missing, or either table is
    // absent, the test is skipped rather than failed.
    const char* testdata = std::getenv("TRACTVIEW_TESTDATA");
    const std::filesystem::path conus =
        std::filesystem::path(testdata != nullptr ? testdata : "") / "gis" / "conus";
    if (testdata == nullptr || !std::filesystem::exists(conus / "states_conus.dbf") ||
        !std::filesystem::exists(conus / "deposits_conus.dbf")) {
        GTEST_SKIP() << "the shared GIS test data (gis/conus) is not present";
    }
    // Stored the way the viewer hands them over: the folder with a closing
    // backslash, the table with its extension.
    const std::string dataPath = stored(conus.string()) + "\\";
    EXPECT_EQ(enumerate(dataPath, "states_conus.dbf"), (Names{"STATEFP", "STUSPS", "NAME", ""}));
    EXPECT_EQ(enumerate(dataPath, "deposits_conus.dbf"),
              (Names{"SITE_ID", "NAME", "SITE_TYPE", "COMMOD", "DEP_TYPE", "DT_CONF", "STATE",
                     "SRC", ""}));
    EXPECT_TRUE(messages().empty());
}

struct WrittenTableCase {
    const char* what;
    std::vector<FixtureField> fields;
    Names expected;  // the field names and the empty last element
};

class WrittenTableTest : public EnumDbfFieldsTest,
                         public ::testing::WithParamInterface<WrittenTableCase> {};

// Each table also gets a deleted record. The count of names minus one must equal the field count,
// so the last index is the number of fields and holds an empty string.
TEST_P(WrittenTableTest, LastIndexIsTheFieldCountAndHoldsNothing) {
    const WrittenTableCase& c = GetParam();
    write("table.dbf", dbfBytes(c.fields, {{{"x", "1", "y"}}, {{"", "", ""}, true}}));
    const auto names = enumerate(stored(folder()) + "\\", "table.dbf");
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(*names, c.expected);
    EXPECT_EQ(names->size() - 1, c.fields.size()) << "the upper bound is the field count";
    EXPECT_TRUE(messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, WrittenTableTest,
    ::testing::Values(WrittenTableCase{"ThreeFieldsNotSorted",
                                       {{"ZETA", 'C', 4}, {"ALPHA", 'N', 6}, {"MID", 'C', 2}},
                                       {"ZETA", "ALPHA", "MID", ""}},
                      WrittenTableCase{"OneField", {{"ONLY", 'C', 8}}, {"ONLY", ""}},
                      WrittenTableCase{"ElevenCharacterNameAndMixedCase",
                                       {{"ABCDEFGHIJK", 'C', 3}, {"Id", 'N', 4}, {"ID", 'N', 4}},
                                       {"ABCDEFGHIJK", "Id", "ID", ""}}),
    [](const auto& info) { return std::string(info.param.what); });

// The first call passes the folder without a separator and the table without an extension. The
// second passes the stored folder with a backslash and an extension in mixed case.
TEST_F(EnumDbfFieldsTest, TableNamedWithoutExtensionOrInAnotherCaseIsFound) {
    write("minerals.dbf", dbase::testing::mineralsTable());
    const Names expected{"NAME", "POP", "AREA", "OK", "FOUND", ""};
    EXPECT_EQ(enumerate(folder(), "minerals"), expected);
    EXPECT_EQ(enumerate(stored(folder()) + "\\", "Minerals.DBF"), expected);
    EXPECT_TRUE(messages().empty());
}

TEST_F(EnumDbfFieldsTest, UnreadableTablesGiveNothingAndSayWhy) {
    write("notdbase.dbf", "this is plain text, not a table\n");
    // The header promises 2000 fields that the file does not hold.
    std::string truncated = dbfBytes({{"NAME", 'C', 4}}, {});
    // Bytes 8 and 9 hold the little-endian header length, here 0xFA21 = 64033. Taking the 32-byte
    // preamble and the 1-byte terminator away leaves (64033 - 33) / 32 = 2000 field descriptors,
    // yet only 80 bytes are kept.
    truncated[8] = '\x21';
    truncated[9] = '\xfa';
    write("truncated.dbf", truncated.substr(0, 80));
    write("empty.dbf", "");

    // Each unreadable table takes one Ok and must give nullopt and exactly one critical message
    // that names it. Here the folder is passed with a closing '/'.
    for (const char* table : {"missing.dbf", "notdbase.dbf", "truncated.dbf", "empty.dbf"}) {
        SCOPED_TRACE(table);
        const size_t before = messages().size();
        ui_.answerMessage(ui::Answer::Ok);
        EXPECT_EQ(enumerate(folder() + "/", table), std::nullopt);
        const auto all = messages();
        ASSERT_EQ(all.size(), before + 1);
        const ui::MessageBoxRequest& shown = all.back();
        EXPECT_TRUE(shown.text.starts_with("Unable to access the table: ")) << shown.text;
        EXPECT_NE(shown.text.find(table), std::string::npos) << "the description names the table";
        EXPECT_EQ(shown.icon, ui::Icon::Critical);
        EXPECT_EQ(shown.buttons, ui::Buttons::Ok);
        EXPECT_EQ(shown.title, kMessageTitle);
    }
}

}  // namespace
}  // namespace tractview::fieldpeek::test
