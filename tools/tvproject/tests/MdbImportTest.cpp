// Access databases imported with their published row counts, dates and names.
#include <gtest/gtest.h>

#include "tools/tvproject/tests/ProjectTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace tvproject_test;
using tractview::test_support::TempFolder;
using tractview::tvproject::SqliteStore;
using tractview::tvproject::sqlText;

// Builds a temporary read-only store for each call and returns the first column of the first row
// through sqlText, so every check compares text such as "91", not numbers.
std::string scalar(const fs::path& db, const std::string& sql) {
    return sqlText(SqliteStore(db, SqliteStore::Mode::ReadOnly).scalar(sql));
}

class MdbImport : public ::testing::Test {
  protected:
    // mdbTestData returns an empty path when TRACTVIEW_TESTDATA is unset or has no mdb directory,
    // and then every test of this fixture is skipped.
    void SetUp() override {
        source_ = mdbTestData();
        if (source_.empty()) {
            GTEST_SKIP() << "TRACTVIEW_TESTDATA has no mdb folder";
        }
    }
    fs::path import(const std::string& file) {
        const fs::path target = dir_ / (file + ".db");
        const ToolRun run = tvproject({"import-mdb", (source_ / file).string(), target.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return target;
    }
    fs::path source_;
    TempFolder dir_{"tvproject-mdb"};
};

TEST_F(MdbImport, Jet3KeepsThePublishedRowCountsAndNames) {
    const fs::path db = import("nwind.mdb");
    // The counts are strings because scalar returns text; the list includes a name with a blank
    // and one with a non-ASCII letter.
    const std::pair<const char*, const char*> counts[] = {
        {"Customers", "91"}, {"Orders", "830"},   {"Order Details", "2155"},
        {"Products", "77"},  {"Categories", "8"}, {"Shippers", "3"},
        {"Suppliers", "29"}, {"Employees", "9"},  {"Umsätze", "830"},
    };
    for (const auto& [table, rows] : counts) {
        // Double quotes make "Order Details" and "Umsätze" valid SQL identifiers despite the blank
        // and the accented letter.
        EXPECT_EQ(scalar(db, std::string("SELECT count(*) FROM \"") + table + "\""), rows) << table;
    }
    // Accented text arrives as UTF-8.
    EXPECT_NE(scalar(db, "SELECT count(*) FROM Customers WHERE CompanyName GLOB '*[éèäöüñçå]*'"),
              "0");
    // Memo texts, kept on pages of their own, arrive for every employee.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM Employees WHERE length(Notes) > 0"), "9");
    // Column types and indexes come along.
    EXPECT_EQ(scalar(db, "SELECT type FROM pragma_table_info('Orders') WHERE name = 'OrderDate'"),
              "DATETIME");
    // Any index on Customers passes; the count is compared with "0" as text.
    EXPECT_NE(scalar(db,
                     "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                     "'Customers'"),
              "0");
    // typeof must be "integer", so the key arrives as SQLite integers rather than text or real.
    EXPECT_EQ(scalar(db, "SELECT typeof(OrderID) FROM Orders LIMIT 1"), "integer");
    // The unique key refuses a repeated customer, as Access would.
    EXPECT_THROW(SqliteStore(db, SqliteStore::Mode::OpenExisting)
                     .execute("INSERT INTO Customers (CustomerID) SELECT CustomerID FROM "
                              "Customers LIMIT 1"),
                 std::exception);
}

TEST_F(MdbImport, Jet4KeepsDatesInTheYear9999) {
    const fs::path db = import("DateTestDatabase.mdb");
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM DateTest"), "6");
    // substr takes the first four characters, so the stored value must start with its year, e.g.
    // text beginning "9999".
    EXPECT_EQ(scalar(db, "SELECT substr(DateTimeCol, 1, 4) FROM DateTest WHERE IDCol = 2"), "9999");
    EXPECT_EQ(scalar(db, "SELECT substr(DateCol, 1, 4) FROM DateTest WHERE IDCol = 2"), "9999");
    // Of the six rows, exactly one carries "Year 9999" in either text column.
    EXPECT_EQ(scalar(db,
                     "SELECT count(*) FROM DateTest WHERE ShortTextCol LIKE '%Year 9999%' OR "
                     "LongTextCol LIKE '%Year 9999%'"),
              "1");
}

TEST_F(MdbImport, AceTableWithABlankInItsName) {
    const fs::path db = import("ASampleDatabase.accdb");
    // The quoted identifier keeps the blank in "Asset Items"; 65 is the expected row count.
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM \"Asset Items\""), "65");
}

// Each refusal must give exit code 2: a missing source, a file that is not a database, and no
// arguments at all.
TEST(MdbImportErrors, RefusesWhatItCannotDo) {
    TempFolder dir("tvproject-mdb");
    // 4096 bytes of 'x' give a file with an .mdb name but no database content.
    tractview::test_support::writeBytes(dir / "junk.mdb", std::string(4096, 'x'));
    // An existing empty file as the target, so the import has something it could overwrite.
    tractview::test_support::writeBytes(dir / "taken.db", "");
    const std::vector<std::vector<std::string>> runs = {
        {"import-mdb", dir.str("none.mdb"), dir.str("a.db")},
        {"import-mdb", dir.str("junk.mdb"), dir.str("b.db")},
        {"import-mdb"},
    };
    for (const auto& args : runs) {
        EXPECT_EQ(tvproject(args).exitCode, 2) << args.size();
    }
    // The junk source must leave no b.db behind.
    EXPECT_FALSE(fs::exists(dir / "b.db"));
    // This part needs a real source file, so it runs only when the mdb test folder exists.
    if (!mdbTestData().empty()) {
        EXPECT_EQ(
            tvproject({"import-mdb", (mdbTestData() / "nwind.mdb").string(), dir.str("taken.db")})
                .exitCode,
            2);
        EXPECT_TRUE(fs::exists(dir / "taken.db"));  // never overwritten
    }
}

}  // namespace
