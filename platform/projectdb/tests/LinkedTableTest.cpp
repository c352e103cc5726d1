/*
 * Tests linking dBASE tables into an open project database, so that queries can join them with its
 * own tables. Each test writes the fixture minerals.dbf into a layers folder and builds a small
 * project file. It then links with linkTable, which takes a connect string, or linkDbaseTable,
 * which takes a folder and table name, and reads through openRecordSet. A link is expected to live
 * only in the Database object that made it and to leave both the project file and the .dbf file
 * unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/projectdb/Database.h"
#include "platform/projectdb/DatabaseError.h"
#include "platform/projectdb/tests/DatabaseFixture.h"

namespace tractview::projectdb {
namespace {

using dbase::testing::dbfBytes;
using dbase::testing::mineralsTable;
using dbase::testing::writeBytes;
using testing::makeDatabase;
using testing::readBytes;
using testing::TempFolder;

// Walks a copy of the set; a null value is listed as the empty string.
std::vector<std::string> texts(RecordSet records, std::string_view field) {
    std::vector<std::string> values;
    for (; !records.eof(); records.moveNext()) {
        values.push_back(records.field(field).text());
    }
    return values;
}

class LinkedTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder must exist before the fixture table is written into it.
        std::filesystem::create_directory(folder_ / "layers");
        writeBytes(folder_ / "layers" / "minerals.dbf", mineralsTable());
        makeDatabase(file_,
                     "CREATE TABLE MapInfo (MapId INTEGER, MapName TEXT);"
                     "INSERT INTO MapInfo VALUES (1, 'Conterminous US');");
        db_ = std::make_unique<Database>(file_.string());
    }

    std::string layers() const { return (folder_ / "layers").string(); }

    // Gives the error text, or an empty string when linking worked, so tests can look for
    // fragments of the message.
    std::string linkFailure(std::string_view name, const std::string& folder,
                            std::string_view table) {
        try {
            db_->linkDbaseTable(name, folder, table);
        } catch (const DatabaseError& error) {
            return error.what();
        }
        return "";
    }

    TempFolder folder_;
    std::filesystem::path file_ = folder_ / "project.db";
    std::unique_ptr<Database> db_;
};

TEST_F(LinkedTableTest, AnswersTheQueryAndTableWindowTexts) {
    const std::string databaseBefore = readBytes(file_);
    // The connect string has spaces and a trailing semicolon, and the table is named without its
    // extension.
    db_->linkTable("minerals", "DBase IV; DATABASE=" + layers() + ";", "minerals");

    EXPECT_EQ(db_->tableFields("minerals"),
              (std::vector<std::string>{"NAME", "POP", "AREA", "OK", "FOUND"}));

    RecordSet all = db_->openRecordSet("select * from minerals");
    // The fixture holds one record marked deleted, which must not appear as a row.
    ASSERT_EQ(all.recordCount(), 3u) << "the deleted record is not a row";
    EXPECT_EQ(all.field("name").text(), "Gold");
    EXPECT_EQ(all.field("POP").integer(), 12);
    EXPECT_EQ(all.field("AREA").number(), 1.5);
    EXPECT_EQ(all.field("FOUND").text(), "2020-01-31");
    all.moveNext();
    // The second record's fields are all null.
    EXPECT_TRUE(all.field("NAME").isNull());
    EXPECT_TRUE(all.field("POP").isNull());

    const std::string field = "POP";
    // Null sorts first, and -3 comes before 12, so the column sorts as numbers, not as text.
    EXPECT_EQ(
        texts(db_->openRecordSet("Select distinct " + field + " from minerals order by " + field),
              field),
        (std::vector<std::string>{"", "-3", "12"}))
        << "null first, then numbers in numeric order";

    // A bracketed name and a text with bytes outside ASCII must both match exactly.
    EXPECT_EQ(
        texts(db_->openRecordSet("select * from minerals where [NAME] IN ('Gold','Caf\xc3\xa9')"),
              "NAME"),
        (std::vector<std::string>{"Gold", "Caf\xc3\xa9"}));
    EXPECT_EQ(texts(db_->openRecordSet("select * from minerals where [POP] IN (12,-3)"), "POP"),
              (std::vector<std::string>{"12", "-3"}));
    EXPECT_EQ(texts(db_->openRecordSet("select NAME from minerals where POP = '12'"), "NAME"),
              (std::vector<std::string>{"Gold"}))
        << "a number column compares with quoted numbers as numbers";
    // A join of the linked table with a table of the project file.
    EXPECT_EQ(texts(db_->openRecordSet("select m.NAME from minerals m, MapInfo i "
                                       "where i.MapId = 1 and m.AREA > 2"),
                    "NAME"),
              (std::vector<std::string>{"Caf\xc3\xa9"}));

    // The bytes are compared with the copy taken before linking.
    EXPECT_EQ(readBytes(file_), databaseBefore) << "a link is not written into the database";
    // A second Database on the same file does not see the first object's link.
    Database other(file_.string());
    EXPECT_THROW(other.openRecordSet("select * from minerals"), DatabaseError)
        << "links belong to the object that made them";
}

TEST_F(LinkedTableTest, FindsTheTableByAStoredFolderAndAnyCase) {
    // The file's name on disk is now in upper case, while the link below asks for lower case.
    std::filesystem::rename(folder_ / "layers" / "minerals.dbf",
                            folder_ / "layers" / "MINERALS.DBF");
    // The folder is stored with backslashes and a trailing one, the connect keyword has a
    // different case and no closing semicolon, and the table name carries .dbf.
    std::string stored = layers() + "\\";
    std::replace(stored.begin(), stored.end(), '/', '\\');
    db_->linkTable("Minerals", "dBASE IV;DATABASE=" + stored, "minerals.dbf");
    // The link is named Minerals but queried as MINERALS, and the alias n is read as N.
    EXPECT_EQ(db_->openRecordSet("select count(*) as n from MINERALS").field("N").integer(), 3);
}

TEST_F(LinkedTableTest, UnlinkingRemovesOnlyTheLink) {
    db_->linkDbaseTable("minerals", layers(), "minerals");
    // Unlinking works under a differently cased name.
    db_->unlinkTable("MINERALS");
    try {
        db_->openRecordSet("select * from minerals");
        ADD_FAILURE() << "the link survived";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "no such table: minerals");
    }
    EXPECT_EQ(readBytes(folder_ / "layers" / "minerals.dbf"), mineralsTable());
    // A second unlink, or one aimed at a table of the project file, throws, and MapInfo keeps its
    // row.
    EXPECT_THROW(db_->unlinkTable("minerals"), DatabaseError);
    EXPECT_THROW(db_->unlinkTable("MapInfo"), DatabaseError) << "a table of the database";
    EXPECT_EQ(db_->openRecordSet("select * from MapInfo").recordCount(), 1u);
}

TEST_F(LinkedTableTest, LinkingAgainReplacesTheLink) {
    // One text field KIND of width 8 and one record.
    writeBytes(folder_ / "layers" / "other.dbf", dbfBytes({{"KIND", 'C', 8}}, {{{"Placer"}}}));
    db_->linkDbaseTable("minerals", layers(), "minerals");
    // Linking the same name again points it at the other table.
    db_->linkDbaseTable("minerals", layers(), "other");
    EXPECT_EQ(texts(db_->openRecordSet("select * from minerals"), "KIND"),
              (std::vector<std::string>{"Placer"}));
}

TEST_F(LinkedTableTest, RefusesLinksThatCannotServe) {
    EXPECT_NE(linkFailure("MapInfo", layers(), "minerals").find("already exists"),
              std::string::npos)
        << "a link may not hide a table of the project";
    EXPECT_EQ(db_->openRecordSet("select * from MapInfo").field("MapName").text(),
              "Conterminous US");

    // The message names the .dbf file that could not be used.
    EXPECT_NE(linkFailure("missing", layers(), "missing").find("missing.dbf"), std::string::npos);
    writeBytes(folder_ / "layers" / "broken.dbf", "not a table");
    EXPECT_NE(linkFailure("broken", layers(), "broken").find("broken.dbf"), std::string::npos);
    // Two field names that differ only in case are refused as duplicates.
    writeBytes(folder_ / "layers" / "twice.dbf",
               dbfBytes({{"NAME", 'C', 4}, {"name", 'C', 4}}, {{{"a", "b"}}}));
    EXPECT_NE(linkFailure("twice", layers(), "twice").find("duplicate column name"),
              std::string::npos);
    EXPECT_FALSE(linkFailure("", layers(), "minerals").empty());

    // A connect string of another kind, or one without DATABASE=, is refused.
    EXPECT_THROW(db_->linkTable("x", "Excel 8.0; DATABASE=" + layers() + ";", "minerals"),
                 DatabaseError);
    EXPECT_THROW(db_->linkTable("x", "DBase IV;", "minerals"), DatabaseError);
}

TEST_F(LinkedTableTest, ReportsARecordThatCannotBeRead) {
    const std::string whole = mineralsTable();
    // 32 header bytes, 32 per field for 5 fields, and 1 closing byte: 193.
    const std::size_t headerLength = 32 + 5 * 32 + 1;
    // One deletion flag byte plus the field widths: 1 + 10 + 8 + 10 + 1 + 8 = 38.
    const std::size_t recordLength = 1 + 10 + 8 + 10 + 1 + 8;
    // The header, the first record and 5 bytes of the second, so the file ends inside a record.
    writeBytes(folder_ / "layers" / "short.dbf", whole.substr(0, headerLength + recordLength + 5));
    db_->linkDbaseTable("short", layers(), "short");
    // Linking succeeded; the short record makes the query throw.
    EXPECT_THROW(db_->openRecordSet("select * from short"), DatabaseError);
}

TEST_F(LinkedTableTest, QueriesTheStateBoundaries) {
    const char* testdata = std::getenv("TRACTVIEW_TESTDATA");
    const std::filesystem::path folder =
        std::filesystem::path(testdata ? testdata : "") / "gis/conus";
    // Skipped unless the environment names a folder holding this table.
    if (testdata == nullptr || !std::filesystem::exists(folder / "states_conus.dbf")) {
        GTEST_SKIP() << "the real state boundaries table is not present in " << folder;
    }
    db_->linkTable("states_conus", "DBase IV; DATABASE=" + folder.string() + ";", "states_conus");

    const std::vector<std::string> codes = texts(
        db_->openRecordSet("Select distinct STUSPS from states_conus order by STUSPS"), "STUSPS");
    // distinct with order by must give at least 48 codes, sorted and without repeats.
    EXPECT_GE(codes.size(), 48u);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), "CO"), codes.end());

    // A bracketed name in an IN list, sorted descending, gives Utah before Colorado.
    EXPECT_EQ(texts(db_->openRecordSet("select * from states_conus where [NAME] IN "
                                       "('Utah','Colorado') order by NAME desc"),
                    "STUSPS"),
              (std::vector<std::string>{"UT", "CO"}));
    db_->unlinkTable("states_conus");
}

}  // namespace
}  // namespace tractview::projectdb
