#include "platform/sys/FileSystemPath.h"

#include "platform/sys/tests/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
}  // namespace tractview::sys
