/*
 * Tests the project database reader end to end. Each case builds an SQLite file from SQL text with
 * makeDatabase, opens it with Database and reads the RecordSets that openRecordSet returns.
 * SampleDatabaseTest runs the viewer's own query texts against the sample project and is skipped
 * when that SQL is not available. DatabaseTest builds small tables to pin down quoting, value
 * reading, cursor moves, engine messages and which files may be opened.
 */
#include "platform/projectdb/Database.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/projectdb/DatabaseError.h"
#include "platform/projectdb/tests/DatabaseFixture.h"

namespace tractview::projectdb {
namespace {

using testing::makeDatabase;
using testing::readBytes;
using testing::sampleProjectSql;
using testing::TempFolder;

// The set is taken by value, so the walk moves a copy and the caller's set keeps its position. A
// null value is listed as -1.
std::vector<std::int64_t> column(RecordSet records, std::string_view field) {
    std::vector<std::int64_t> values;
    for (; !records.eof(); records.moveNext()) {
        values.push_back(records.field(field).integer().value_or(-1));
    }
    return values;
}

// Taken by value like column; a null value is listed as the empty string.
std::vector<std::string> textColumn(RecordSet records, std::string_view field) {
    std::vector<std::string> values;
    for (; !records.eof(); records.moveNext()) {
        values.push_back(records.field(field).text());
    }
    return values;
}

// The texts the viewer runs, built exactly as it builds them.
std::string viewLayersSql(int viewId) {
    // The leading spaces and pieces are kept as the viewer writes them, so the test covers the
    // exact text it sends.
    return std::string(" Select c.LayerId,c.LayerName from ViewLayer b, LayerInfo c ") +
           " Where b.ViewId = " + std::to_string(viewId) + " and b.LayerId = c.LayerId " +
           " Order By c.DisplayOrder";
}

std::string mapLayersSql(Database& db, int mapId) {
    std::string list;
    // The select list comes from tableFields; the first field gets "c." and each later one ",c.".
    for (const std::string& field : db.tableFields("LayerInfo")) {
        list += (list.empty() ? "c." : ",c.") + field;
    }
    // distinct makes a layer shown in several views of one map come back once.
    return "SELECT distinct " + list + " FROM ViewInfo a, ViewLayer b, LayerInfo c " +
           "WHERE a.MapId = " + std::to_string(mapId) + " and " + "a.ViewId = b.ViewId and " +
           "b.LayerId = c.LayerId " + "ORDER BY c.DisplayOrder";
}

class SampleDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string sql = sampleProjectSql();
        if (sql.empty()) {
            // GTEST_SKIP ends SetUp, and the test body does not run.
            GTEST_SKIP() << "the sample project's SQL text is not at hand";
        }
        makeDatabase(folder_ / "aurelith.db", sql);
        // The database is opened only after makeDatabase has written and closed the file.
        db_ = std::make_unique<Database>((folder_ / "aurelith.db").string());
    }

    TempFolder folder_;
    std::unique_ptr<Database> db_;
};

TEST_F(SampleDatabaseTest, AnswersTheMapAndViewTreeTexts) {
    RecordSet maps = db_->openRecordSet("Select * From MapInfo order by DisplayOrder");
    EXPECT_EQ(maps.recordCount(), 4u);
    // The field names here differ in case from the other queries of this table; lookups ignore
    // case. The stored backslash path comes back unchanged.
    EXPECT_EQ(maps.field("mapname").text(), "Conterminous US");
    EXPECT_EQ(maps.field("HTML").text(), "pages\\conus.html");
    // column walks a copy of maps, starting from its current first record.
    EXPECT_EQ(column(maps, "MapId"), (std::vector<std::int64_t>{1, 2, 3, 4}));

    EXPECT_EQ(
        column(db_->openRecordSet("Select * From ViewInfo Where ParentViewId = 0 and MapId = " +
                                  std::to_string(1) + " Order By DisplayOrder"),
               "ViewId"),
        (std::vector<std::int64_t>{1, 2, 3, 4}));

    RecordSet subViews = db_->openRecordSet(
        "Select distinct * From ViewInfo Where ParentViewId = " + std::to_string(2));
    EXPECT_EQ(column(subViews, "ViewId"), (std::vector<std::int64_t>{21, 22}));
    // A view with no sub views gives a set that is at its end at once.
    EXPECT_TRUE(
        db_->openRecordSet("Select distinct * From ViewInfo Where ParentViewId = 21").eof());

    RecordSet layers = db_->openRecordSet(viewLayersSql(21));
    // Field names come without the alias c., as the engine names the columns.
    EXPECT_EQ(layers.fieldNames(), (std::vector<std::string>{"LayerId", "LayerName"}));
    EXPECT_EQ(column(layers, "layerid"), (std::vector<std::int64_t>{1, 2, 3, 4, 7, 8}));

    auto visible = [&](int view, int layer) {
        RecordSet records = db_->openRecordSet(
            "select visible from viewlayer where viewid = " + std::to_string(view) +
            " and layerid = " + std::to_string(layer));
        return records.field("Visible").boolean();
    };
    EXPECT_EQ(visible(22, 3), false);
    EXPECT_EQ(visible(22, 2), true);
}

TEST_F(SampleDatabaseTest, LoadsEachLayerOfAMapOnceInDrawingOrder) {
    RecordSet conus = db_->openRecordSet(mapLayersSql(*db_, 1));
    // Layers that several views share come once, in DisplayOrder.
    EXPECT_EQ(column(conus, "LayerId"), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8}))
        << "layers shown in several views come once";
    EXPECT_EQ(conus.fieldNames(), db_->tableFields("LayerInfo"));
    EXPECT_EQ(conus.field("LayerName").text(), "Shaded relief");
    // Null reads as isNull() here, and as an empty optional from integer() on the next line.
    EXPECT_TRUE(conus.field("IdField").isNull());
    EXPECT_EQ(conus.field("Symbolcolor").integer(), std::nullopt);
    EXPECT_EQ(conus.field("SymbolType").integer(), 4);
    EXPECT_EQ(conus.field("InsetLayer").boolean(), false);
    EXPECT_EQ(conus.field("MaxScaleFactor").number(), 0.0);

    RecordSet alaska = db_->openRecordSet(mapLayersSql(*db_, 3));
    EXPECT_EQ(column(alaska, "LayerId"), (std::vector<std::int64_t>{31, 32, 33, 34, 35, 36, 37}));
    // column walked a copy, so alaska is still at its first record; moveTo(5) selects the sixth
    // record.
    alaska.moveTo(5);
    EXPECT_EQ(alaska.field("ValueMapLut").text(), "SiteTypeColors");
    EXPECT_EQ(alaska.field("ValueMapRendered").boolean(), true);

    // The look-up table is the one named by the layer's ValueMapLut text.
    RecordSet lookUp = db_->openRecordSet("SELECT * FROM " + std::string("SiteTypeColors"));
    EXPECT_EQ(textColumn(lookUp, "SITE_TYPE"),
              (std::vector<std::string>{"Mine", "Prospect", "Occurrence"}));
    EXPECT_EQ(column(lookUp, "COLOR"), (std::vector<std::int64_t>{255, 33023, 65535}));
}

TEST_F(SampleDatabaseTest, FindsTheRationalePageOfATract) {
    auto page = [&](const std::string& tract) {
        // The double quotes around the tract are rewritten into a single-quoted text before the
        // query runs.
        return textColumn(
            db_->openRecordSet("select html from layerinfo where layername=\"" + tract + "\""),
            "Html");
    };
    EXPECT_EQ(page("SHCU-01"), (std::vector<std::string>{"rationale\\SHCU-01.html"}));
    // An unknown tract gives an empty list, not an error.
    EXPECT_TRUE(page("NO-SUCH-TRACT").empty());
}

class DatabaseTest : public ::testing::Test {
  protected:
    Database make(const std::string& sql) {
        makeDatabase(file_, sql);
        return Database(file_.string());
    }

    TempFolder folder_;
    // file_ is declared after folder_, so folder_ already exists when file_ is built from it.
    std::filesystem::path file_ = folder_ / "project.db";
};

TEST_F(DatabaseTest, DoubleQuotesDelimitTextEvenWhereAColumnHasThatName) {
    Database db = make(
        "CREATE TABLE LayerInfo (LayerName TEXT, Html TEXT);"
        "INSERT INTO LayerInfo VALUES ('Html', 'one.html'), ('x.html', 'x.html'),"
        "  ('say \"hi\"', 'quoted.html'), ('it''s', 'apostrophe.html');");
    // If "Html" were read as the column Html, the row ('x.html', 'x.html') would match instead.
    // Getting only one.html shows the text was compared.
    EXPECT_EQ(
        textColumn(db.openRecordSet("select html from layerinfo where layername=\"Html\""), "html"),
        (std::vector<std::string>{"one.html"}));
    // Doubled double quotes inside become one, so the query compares with the text say "hi".
    EXPECT_EQ(textColumn(
                  db.openRecordSet("select html from layerinfo where layername=\"say \"\"hi\"\"\""),
                  "html"),
              (std::vector<std::string>{"quoted.html"}));
    // The apostrophe inside double quotes is doubled by quoteText into 'it''s', so the query text
    // stays valid.
    EXPECT_EQ(
        textColumn(db.openRecordSet("select html from layerinfo where layername=\"it's\""), "html"),
        (std::vector<std::string>{"apostrophe.html"}));
    // Bracketed names pass unchanged and the engine accepts them as names.
    EXPECT_EQ(
        textColumn(db.openRecordSet("select [Html] from [LayerInfo] where [LayerName] = 'Html'"),
                   "Html"),
        (std::vector<std::string>{"one.html"}));
}

TEST_F(DatabaseTest, ReadsYesNoNullAndNumbersByName) {
    // Flag has no declared type, so its values keep the types written here: integers, the texts
    // 'True' and 'No', and NULL.
    Database db = make(
        "CREATE TABLE T (Id INTEGER, Flag, Size REAL, Name TEXT);"
        "INSERT INTO T VALUES (1, 1, 2.5, 'a'), (2, 0, NULL, NULL), (3, -1, 8, ''),"
        "  (4, 'True', 1e3, 'b'), (5, 'No', 0.25, 'c'), (6, NULL, 2, 'd');");
    RecordSet records = db.openRecordSet("Select * From T order by Id");
    ASSERT_EQ(records.recordCount(), 6u);
    struct Row {
        std::optional<bool> flag;
        std::string sizeText;
        std::optional<std::int64_t> sizeWhole;
        bool nameNull;
    };
    // Worked rows: Size 2.5 prints as "2.5" and rounds to 2; 8 and 1e3 are stored as reals but
    // print as "8" and "1000"; 0.25 rounds to 0; Flag -1 reads as true and 'No' as false. The
    // empty Name in row 3 is text, not null.
    const Row expected[] = {
        {true, "2.5", 2, false},     {false, "", std::nullopt, true}, {true, "8", 8, false},
        {true, "1000", 1000, false}, {false, "0.25", 0, false},       {std::nullopt, "2", 2, false},
    };
    for (const Row& row : expected) {
        ASSERT_FALSE(records.eof());
        const std::string id = records.field("ID").text();
        EXPECT_EQ(records.field("flag").boolean(), row.flag) << "record " << id;
        EXPECT_EQ(records.field("SIZE").text(), row.sizeText) << "record " << id;
        EXPECT_EQ(records.field("Size").integer(), row.sizeWhole) << "record " << id;
        EXPECT_EQ(records.field("name").isNull(), row.nameNull) << "record " << id;
        records.moveNext();
    }
    EXPECT_TRUE(records.eof());
    // After this failed move the position is still 6, which the check below confirms.
    EXPECT_THROW(records.moveNext(), DatabaseError);
    EXPECT_THROW(records.field("Id"), DatabaseError) << "no current record past the end";
    EXPECT_EQ(records.position(), 6u);
    // Positions count from 0, so 3 is the fourth record, with Id 4.
    records.moveTo(3);
    EXPECT_EQ(records.field("Id").integer(), 4);
    // 7 is past the count of 6; 6 itself would be accepted as the end.
    EXPECT_THROW(records.moveTo(7), DatabaseError);
    records.moveFirst();
    EXPECT_EQ(records.field(std::size_t{0}).integer(), 1);
    EXPECT_TRUE(records.hasField("FLAG"));
    EXPECT_FALSE(records.hasField("Missing"));
    EXPECT_THROW(records.field("Missing"), DatabaseError);
    // The first record's Name is 'a', which is not a number.
    EXPECT_THROW(records.field("Name").integer(), DatabaseError) << "text is not a number";
}

TEST_F(DatabaseTest, MissingTablesAndBadTextsGiveTheEnginesMessage) {
    Database db = make(
        "CREATE TABLE MapInfo (MapId INTEGER, MapName TEXT);"
        "INSERT INTO MapInfo VALUES (1, 'Alaska');");
    struct Case {
        const char* sql;
        const char* message;
    };
    // Each case gives a fragment its message must contain; the first three are SQLite's own
    // messages.
    const Case cases[] = {
        {"Select * From ViewInfo", "no such table: ViewInfo"},
        {"Select Nope From MapInfo", "no such column: Nope"},
        {"Select * Fro MapInfo", "syntax error"},
        {"", "empty"},
        {"DELETE FROM MapInfo", "Only SELECT"},
        {"Select * From MapInfo; DROP TABLE MapInfo", "one SQL statement"},
    };
    for (const Case& c : cases) {
        try {
            db.openRecordSet(c.sql);
            ADD_FAILURE() << c.sql << " ran";
        } catch (const DatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.sql << ": " << error.what();
        }
    }
    // None of the refused texts ran, so the DELETE and the DROP left the single row in place.
    EXPECT_EQ(db.openRecordSet("Select * From MapInfo").recordCount(), 1u)
        << "refused texts changed nothing";
    // The table is named in lower case but the fields come back as declared.
    EXPECT_EQ(db.tableFields("mapinfo"), (std::vector<std::string>{"MapId", "MapName"}));
    try {
        db.tableFields("LayerInfo");
        ADD_FAILURE() << "a missing table has fields";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "no such table: LayerInfo");
    }
}

TEST_F(DatabaseTest, OpensOnlyExistingSqliteFiles) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Three kinds of bytes that are not a usable SQLite database. Each must fail, with the file
    // name in the message.
    const Case cases[] = {
        {"text", "[Project]\r\nDefaultDb=aurelith.mdb\r\n"},
        {"an Access file's start",
         std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(4000, '\x55')},
        {"a damaged database header",
         std::string("SQLite format 3\0", 16) + std::string(200, '\xff')},
    };
    for (const Case& c : cases) {
        const auto file = folder_ / "bad.mdb";
        dbase::testing::writeBytes(file, c.bytes);
        try {
            Database db(file.string());
            // The query is run too, so a failure either when opening or on the first read counts.
            db.openRecordSet("Select * From MapInfo");
            ADD_FAILURE() << c.what << " opened";
        } catch (const DatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find("bad.mdb"), std::string::npos)
                << c.what << ": " << error.what();
        }
        // A failed open must leave the file's bytes as they were.
        EXPECT_EQ(readBytes(file), c.bytes) << c.what << " was changed";
    }
    EXPECT_THROW(Database((folder_ / "missing.db").string()), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing.db")) << "opening never creates";
    EXPECT_THROW(Database(folder_.path().string()), DatabaseError) << "a folder";
}

TEST_F(DatabaseTest, TakesPathsAsTheProjectStoresThem) {
    std::filesystem::create_directory(folder_ / "Data");
    makeDatabase(folder_ / "Data" / "Project.db", "CREATE TABLE MapInfo (MapId INTEGER);");
    // The stored path uses backslashes and a different case than the files on disk. path() is
    // expected to give the file as it exists on disk.
    std::string stored = (folder_ / "data" / "project.db").string();
    std::replace(stored.begin(), stored.end(), '/', '\\');
    Database db(stored);
    EXPECT_EQ(db.path(), (folder_ / "Data" / "Project.db").string());
    EXPECT_TRUE(db.openRecordSet("Select * From MapInfo").eof());
}

}  // namespace
}  // namespace tractview::projectdb
