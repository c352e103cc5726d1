#include "platform/sys/FileSystemPath.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tractview::sys
