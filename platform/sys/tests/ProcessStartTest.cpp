#include "platform/sys/ProcessStart.h"

#include "platform/sys/tests/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tractview::sys {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProcessStart, MissingProgramDoesNotStart) {
    test::TempDir dir;
    EXPECT_FALSE(startProgram({(dir.path() / "no-such-program").string()}, true));
    EXPECT_FALSE(startProgram({"tractview-no-such-program-on-path"}, false));
    EXPECT_FALSE(startCommandLine("", true));
    EXPECT_FALSE(startCommandLine("/bin/sh -c true", true, (dir.path() / "missing").string()));
}

TEST(ProcessStart, NonExecutableFileDoesNotStart) {
    test::TempDir dir;
    const std::filesystem::path script = dir.path() / "plain.txt";
    std::ofstream(script) << "echo hi\n";
    EXPECT_FALSE(startProgram({script.string()}, true));
}

TEST(ProcessStart, WaitsForTheProgramAndPassesArgumentsUnchanged) {
    test::TempDir dir;
    const std::string out = (dir.path() / "out.txt").string();
    // The arguments reach the program as they were split, with no shell expanding them.
    ASSERT_TRUE(startCommandLine(
        "/bin/sh -c \"printf '%s|' \\\"$@\\\" > \\\"$0\\\"\" " + out + " \"a b\" $HOME *", true));
    EXPECT_EQ(readFile(out), "a b|$HOME|*|");
}

TEST(ProcessStart, RunsInTheWorkingFolderAndLeavesOursAlone) {
    test::TempDir dir;
    const auto before = std::filesystem::current_path();
    ASSERT_TRUE(startProgram({"/bin/sh", "-c", "pwd > here.txt"}, true, dir.str()));
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(readFile(dir.path() / "here.txt"),
              std::filesystem::canonical(dir.path()).string() + "\n");
}

TEST(ProcessStart, StartsWithoutWaiting) {
    EXPECT_TRUE(startProgram({"/bin/sh", "-c", "exit 3"}, false));
}

}  // namespace
}  // namespace tractview::sys
