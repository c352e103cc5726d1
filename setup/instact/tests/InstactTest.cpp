/*
 * Tests the setup helpers on real files: path trimming on fixed strings, registry values in a
 * temporary folder named by TRACTVIEW_REGISTRY_DIR, programs started from shell scripts in a
 * temporary folder, and wildcard matching over a few files.
 */
#include "setup/instact/instact.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/profile/tests/TempFolder.h"

namespace {

using tractview::profile::testing::readBytes;
using tractview::profile::testing::TempFolder;
using tractview::profile::testing::writeBytes;

TEST(PathTrimmingTest, TrimsInPlace) {
    struct Case {
        const char* path;
        const char* withoutLastDirectory;
        const char* withoutLastSlash;
    };
    // Each case gives a path and what each helper leaves of it. "abc" keeps its first character, a
    // lone "\" empties, and "a\\\\" loses only one trailing separator before trimming.
    const Case cases[] = {
        {"a\\b\\", "a\\", "a\\b"},
        {"a\\b", "a\\", "a\\b"},
        {"C:\\Program Files\\Tract\\", "C:\\Program Files\\", "C:\\Program Files\\Tract"},
        {"/opt/tractview/bin/", "/opt/tractview/", "/opt/tractview/bin"},
        {"abc", "a", "abc"},
        {"x\\", "x", "x"},
        {"\\", "", ""},
        {"a\\\\", "a\\", "a\\"},
        {"", "", ""},
    };
    // Separate copies, since each helper writes into the buffer it is given.
    for (const Case& c : cases) {
        std::string directory = c.path;
        std::string slash = c.path;
        EXPECT_EQ(RemoveLastDirectory(directory.data()), 1);
        EXPECT_EQ(RemoveLastSlash(slash.data()), 1);
        EXPECT_STREQ(directory.c_str(), c.withoutLastDirectory) << c.path;
        EXPECT_STREQ(slash.c_str(), c.withoutLastSlash) << c.path;
    }
    EXPECT_EQ(RemoveLastDirectory(nullptr), 1);
    EXPECT_EQ(RemoveLastSlash(nullptr), 1);
}

class RegistryValuesTest : public ::testing::Test {
  protected:
    // Every test starts with the registry in its own empty temporary folder, which is why a later
    // check can demand that the folder stay empty.
    void SetUp() override { ::setenv("TRACTVIEW_REGISTRY_DIR", folder_.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("TRACTVIEW_REGISTRY_DIR"); }

    // Filling the buffer with 'z' means a call that never wrote to it would return a run of 'z's
    // instead of the expected empty string.
    std::string read(long root, const char* key, const char* name, int& result) {
        char buffer[INSTACT_VALUE_BUFFER_SIZE];
        std::memset(buffer, 'z', sizeof buffer);
        buffer[sizeof buffer - 1] = '\0';
        result = GetRegistryValue(root, key, name, buffer);
        return buffer;
    }

    TempFolder folder_;
};

TEST_F(RegistryValuesTest, WritesAndReadsStrings) {
    const char* key = "Software\\Korvath\\Tractview";
    EXPECT_EQ(SetRegistryValue(2, key, "InstallDir", "/opt/tractview/"), 1);
    EXPECT_EQ(SetRegistryValue(1, key, "InstallDir", "/home/user/tractview/"), 1);
    struct Case {
        long root;
        const char* key;
        const char* name;
        int result;
        const char* value;
    };
    // Key and value names match in any case. Selector 7 reads the local machine, while selector 0
    // has nothing written to it. Null names count as empty and find no value.
    const Case cases[] = {
        {2, key, "InstallDir", 1, "/opt/tractview/"},
        {2, "SOFTWARE\\korvath\\TRACTVIEW", "installdir", 1, "/opt/tractview/"},
        {1, key, "InstallDir", 1, "/home/user/tractview/"},
        {7, key, "InstallDir", 1, "/opt/tractview/"},  // reads fall back on the local machine
        {0, key, "InstallDir", 0, ""},
        {2, key, "Missing", 0, ""},
        {2, "Software\\Missing", "InstallDir", 0, ""},
        {2, nullptr, "InstallDir", 0, ""},
        {2, key, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        int result = -1;
        EXPECT_EQ(read(c.root, c.key, c.name, result), c.value) << c.root << " " << c.name;
        EXPECT_EQ(result, c.result) << c.root << " " << (c.name ? c.name : "(null)");
    }
    // A null buffer is refused before any look-up.
    EXPECT_EQ(GetRegistryValue(2, key, "InstallDir", nullptr), 0);
}

TEST_F(RegistryValuesTest, AnUnknownSelectorIsAHandleThatFails) {
    // Selector 7 writes nowhere and null text is refused; the empty folder shows neither created a
    // key.
    EXPECT_EQ(SetRegistryValue(7, "Software\\Korvath", "Name", "value"), 0);
    EXPECT_EQ(SetRegistryValue(2, "Software\\Korvath", "Name", nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path())) << "a failed write touched a hive";

    EXPECT_EQ(SetRegistryValue(2, "Software\\Korvath", "Name", "value"), 1);
    int result = -1;
    EXPECT_EQ(read(2, "Software\\Korvath", "Name", result), "value");
}

TEST_F(RegistryValuesTest, LongValuesAreCutToTheBuffer) {
    const std::string longValue(400, 'v');
    // Selector 3 and an empty value name also work; the 400 'v's come back cut to 259.
    ASSERT_EQ(SetRegistryValue(3, "Long", "", longValue.c_str()), 1);
    int result = -1;
    EXPECT_EQ(read(3, "Long", "", result), std::string(INSTACT_VALUE_BUFFER_SIZE - 1, 'v'));
    EXPECT_EQ(result, 1);
}

// Runs each test in a folder of its own and returns to the folder it started in.
class ProgramTest : public ::testing::Test {
  protected:
    // ExecuteProgram leaves the program's folder current, so TearDown returns to the folder saved
    // here for the next test.
    void SetUp() override { ASSERT_NE(::getcwd(start_, sizeof start_), nullptr); }
    void TearDown() override { ASSERT_EQ(::chdir(start_), 0); }

    // Writes a small sh script into the temporary folder and makes it executable by its owner.
    std::filesystem::path script(const std::string& name, const std::string& body) {
        auto path = folder_ / name;
        writeBytes(path, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    TempFolder folder_;
    char start_[4096];
};

TEST_F(ProgramTest, WaitsAndRunsInTheProgramsFolder) {
    // written.txt is a relative name, so the file landing in folder_ shows the script ran there.
    auto program = script("write.sh", "echo \"$@\" > written.txt");
    EXPECT_EQ(ExecuteProgram(program.c_str(), "one \"two three\"", 1), 1);
    EXPECT_EQ(readBytes(folder_ / "written.txt"), "one two three\n");
    EXPECT_EQ(std::filesystem::current_path(), folder_.path()) << "the folder stays current";
}

TEST_F(ProgramTest, AProgramWithoutAFolderRunsInTheCurrentFolder) {
    std::filesystem::create_directory(folder_ / "here");
    std::filesystem::current_path(folder_ / "here");
    // A bare "sh" changes no folder, so here.txt appears in the folder the test made current.
    EXPECT_EQ(ExecuteProgram("sh", "-c \"echo hi > here.txt\"", 1), 1);
    EXPECT_EQ(readBytes(folder_ / "here" / "here.txt"), "hi\n");
    EXPECT_EQ(std::filesystem::current_path(), folder_ / "here");
}

TEST_F(ProgramTest, DoesNotWaitWhenNotAsked) {
    // The program waits for a word the test sends only after the call has
    // returned, so a call that waited would never return.
    auto go = folder_ / "go";
    auto done = folder_ / "done";
    // Two named pipes: writing go and reading done each block until the script reaches the other
    // end.
    ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(done.c_str(), 0600), 0);
    auto program = script("relay.sh", "read word < go; echo \"$word\" > done");
    // wait is 0, so the call returns while the script is still blocked reading go.
    ASSERT_EQ(ExecuteProgram(program.c_str(), "", 0), 1);

    writeBytes(go, "started\n");
    EXPECT_EQ(readBytes(done), "started\n");
}

TEST_F(ProgramTest, ReportsProgramsThatDoNotStart) {
    // A missing program, a program in a missing folder (where chdir already fails), an empty name
    // and a null name all answer 0.
    EXPECT_EQ(ExecuteProgram((folder_ / "missing").c_str(), "", 1), 0);
    EXPECT_EQ(ExecuteProgram((folder_ / "no folder" / "missing").c_str(), "", 1), 0);
    EXPECT_EQ(ExecuteProgram("", "x", 1), 0);
    EXPECT_EQ(ExecuteProgram(nullptr, nullptr, 1), 0);
}

TEST(FindThisFileTest, MatchesWildcards) {
    TempFolder folder;
    writeBytes(folder / "roads.dxf", "");
    writeBytes(folder / "geology.DGN", "");
    std::filesystem::create_directory(folder / "data");
    const std::string base = folder.path().string();
    std::string withBackslashes = base + "/*.dxf";
    std::replace(withBackslashes.begin(), withBackslashes.end(), '/', '\\');
    struct Case {
        std::string pattern;
        int found;
    };
    // Matching ignores case, so "geolog?.dgn" finds geology.DGN. A folder matches too ("dat?"),
    // "roads" must match a whole name, and a pattern written with backslashes is converted before
    // the search.
    const Case cases[] = {
        {base + "/*.dxf", 1},     {base + "/*.dwg", 0}, {base + "/geolog?.dgn", 1},
        {base + "/roads.dxf", 1}, {base + "/roads", 0}, {base + "/dat?", 1},
        {base + "/missing/*", 0}, {withBackslashes, 1}, {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindThisFile(c.pattern.c_str()), c.found) << c.pattern;
    }
    EXPECT_EQ(FindThisFile(nullptr), 0);
}

}  // namespace
