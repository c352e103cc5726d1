#include "platform/sys/FileSearch.h"

#include "platform/sys/tests/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tractview::sys {
namespace {

struct MatchCase {
    std::string pattern;
    std::string name;
    bool matches;
};

TEST(FileSearch, WildcardMatch) {
    const MatchCase cases[] = {
        {"*.dxf", "site.dxf", true},
        {"*.dxf", "SITE.DXF", true},  // case does not count
        {"*.dxf", "site.dxf.bak", false},
        {"*.dxf", ".dxf", true},
        {"?.shp", "a.shp", true},
        {"?.shp", "ab.shp", false},
        {"?.shp", ".shp", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"a*b", "abab", true},  // needs the star to back off
        {"*", "", true},
        {"*", "anything", true},
        {"", "", true},
        {"", "x", false},
        {"**?", "x", true},
        {"*.*", "README", true},  // "*.*" takes names without an extension too
        {"*.*", "a.b", true},
        {"data.*", "data", true},
        {"data.*", "database", false},
        {"readme.txt", "ReadMe.TXT", true},
        {"readme.txt", "readme.txt2", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
    }
}

TEST(FileSearch, SearchesOneFolder) {
    test::TempDir dir;
    std::ofstream(dir.path() / "Geology.DXF") << "0\nEOF\n";
    std::filesystem::create_directory(dir.path() / "photos");
    std::filesystem::create_directory(dir.path() / "sub");
    std::ofstream(dir.path() / "sub" / "deep.dgn") << "x";

    const std::string root = dir.str();
    EXPECT_TRUE(anyFileMatches(root + "/*.dxf"));
    EXPECT_TRUE(anyFileMatches(root + "/geology.dxf"));
    EXPECT_TRUE(anyFileMatches(root + "/phot?s"));  // folders count
    EXPECT_TRUE(anyFileMatches(root + "/*.*"));
    EXPECT_FALSE(anyFileMatches(root + "/*.dgn"));  // the search does not descend
    EXPECT_TRUE(anyFileMatches(root + "/sub/*.dgn"));
    EXPECT_FALSE(anyFileMatches(root + "/"));
    EXPECT_FALSE(anyFileMatches(root + "/missing/*"));
    EXPECT_FALSE(anyFileMatches(root + "/Geology.DXF/*"));  // a file is no folder
}

}  // namespace
}  // namespace tractview::sys
