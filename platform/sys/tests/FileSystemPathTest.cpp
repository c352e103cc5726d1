#include "platform/sys/FileSystemPath.h"

#include "platform/sys/tests/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace tractview::sys {
namespace {

struct PathCase {
    std::string stored;
    std::string expected;
};

TEST(FileSystemPath, ConvertsStoredJoins) {
    const PathCase cases[] = {
        // data path joined with a documentation page by plain concatenation
        {std::string("C:\\data\\") + "documentation\\userman.html",
         "/data/documentation/userman.html"},
        // a data path without its final backslash runs into the page name
        {std::string("C:\\data") + "documentation\\userman.html",
         "/datadocumentation/userman.html"},
        {"d:\\", "/"},
        {"C:rel\\x.shp", "rel/x.shp"},  // drive-relative
        // program folder + "\" + database name
        {std::string("/opt/tractview") + "\\" + "project.mdb", "/opt/tractview/project.mdb"},
        {std::string("data\\") + "layers\\geology", "data/layers/geology"},
        {"\\\\server\\share\\x", "//server/share/x"},
        {"C:\\data\\\\x", "/data//x"},  // doubled separators are left to the file system
        {"1:\\x", "1:/x"},              // not a drive letter
        {"/already/posix", "/already/posix"},
        {"", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(toFileSystemPath(c.stored), c.expected) << "stored: " << c.stored;
    }
}

TEST(FileSystemPath, FindsNamesThatDifferOnlyInCase) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "data" / "Layers");
    std::ofstream(dir.path() / "data" / "Layers" / "geology.shp") << "x";
    std::ofstream(dir.path() / "data" / "Layers" / "GEOLOGY.dbf") << "x";
    std::ofstream(dir.path() / "data" / "Layers" / "Geology.dbf") << "x";
    const std::string root = dir.str();

    const PathCase cases[] = {
        {root + "\\data\\Layers\\geology.shp", root + "/data/Layers/geology.shp"},
        {root + "\\DATA\\layers\\Geology.SHP", root + "/data/Layers/geology.shp"},
        {root + "\\Data\\Layers\\", root + "/data/Layers/"},
        {root + "\\data\\layers\\geology.DBF", root + "/data/Layers/GEOLOGY.dbf"},  // first by name
        {root + "\\Data\\layers\\new.txt", root + "/data/Layers/new.txt"},          // to be created
        {root + "\\Data\\missing\\Layers", root + "/data/missing/Layers"},
        {root + "\\data\\\\Layers", root + "/data//Layers"},  // exists: left as written
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(toFileSystemPath(c.stored), c.expected) << "stored: " << c.stored;
    }
}

// The stamped conversion finds the same paths, and stamps what they name.
TEST(FileSystemPath, StampsWhatThePathNames) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "data");
    std::ofstream(dir.path() / "data" / "Plan.dxf") << "plan";
    std::filesystem::create_symlink(dir.path() / "data" / "Plan.dxf", dir.path() / "link.dxf");
    std::filesystem::create_symlink(dir.path() / "gone.dxf", dir.path() / "dangling.dxf");
    const std::string root = dir.str();
    struct Case {
        std::string stored;
        bool stamped;
        bool regularFile;
    };
    const Case cases[] = {
        {root + "\\data\\Plan.dxf", true, true},
        {root + "\\DATA\\plan.DXF", true, true},  // found by another case
        {root + "\\data", true, false},
        {root + "\\link.dxf", true, true},  // links are followed
        {root + "\\dangling.dxf", false, false},
        {root + "\\data\\new.dxf", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::optional<FileStamp> stamp;
        EXPECT_EQ(toFileSystemPath(c.stored, stamp), toFileSystemPath(c.stored));
        ASSERT_EQ(stamp.has_value(), c.stamped);
        if (stamp) {
            EXPECT_EQ(stamp->regularFile, c.regularFile);
        }
    }
    std::optional<FileStamp> plan, link;
    toFileSystemPath(root + "\\data\\plan.dxf", plan);
    toFileSystemPath(root + "\\link.dxf", link);
    ASSERT_TRUE(plan && link);
    EXPECT_EQ(*plan, *link);  // one file
    EXPECT_EQ(plan->size, 4u);

    std::ofstream(dir.path() / "data" / "Plan.dxf") << "plan, changed";
    std::optional<FileStamp> changed;
    toFileSystemPath(root + "\\data\\Plan.dxf", changed);
    ASSERT_TRUE(changed);
    EXPECT_NE(*changed, *plan);
    EXPECT_EQ(changed->inode, plan->inode);
}

}  // namespace
}  // namespace tractview::sys
