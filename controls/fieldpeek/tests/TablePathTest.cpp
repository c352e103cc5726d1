/*
 * Checks dbaseTablePath, which joins a folder as stored and a table name. Backslashes become
 * slashes and a drive prefix is dropped. A single separator joins the two, and ".dbf" is added
 * only when the table has no extension of its own. An empty folder leaves just the table name.
 */
#include "controls/fieldpeek/TablePath.h"

#include <gtest/gtest.h>

namespace tractview::fieldpeek {
namespace {

// The stored folder and table name, and the joined path that must come out.
struct TablePathCase {
    const char* what;
    const char* dataPath;
    const char* dbaseFile;
    const char* expected;
};

class TablePathTest : public ::testing::TestWithParam<TablePathCase> {};

// The comparison is on the path's string form, so separators and the case of the extension must
// match exactly.
TEST_P(TablePathTest, JoinsFolderAndTableOnce) {
    const TablePathCase& c = GetParam();
    EXPECT_EQ(dbaseTablePath(c.dataPath, c.dbaseFile).string(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(StoredPaths, TablePathTest,
                         ::testing::Values(
                             // The viewer passes the folder with its closing backslash.
                             TablePathCase{"DriveFolderWithSeparator", "C:\\tv-missing\\data\\",
                                           "states.dbf", "/tv-missing/data/states.dbf"},
                             TablePathCase{"DriveFolderWithoutSeparator", "C:\\tv-missing\\data",
                                           "states.dbf", "/tv-missing/data/states.dbf"},
                             TablePathCase{"PlainPathKeepsExtensionCase", "/tv-missing/data/",
                                           "states.DBF", "/tv-missing/data/states.DBF"},
                             TablePathCase{"NoExtensionAddsDbf", "\\tv-missing\\data\\", "states",
                                           "/tv-missing/data/states.dbf"},
                             // A dot in the folder is no extension of the table.
                             TablePathCase{"DotInFolderIsNoExtension", "\\tv-missing\\data.v2",
                                           "states", "/tv-missing/data.v2/states.dbf"},
                             TablePathCase{"NoFolder", "", "states", "states.dbf"}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tractview::fieldpeek
