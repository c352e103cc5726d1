#include "platform/sys/ProgramDir.h"

#include "platform/sys/tests/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tractview::sys {
namespace {

// Restores TRACTVIEW_HOME and forgets any command-line folder after each test.
class ProgramDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* home = std::getenv("TRACTVIEW_HOME")) {
            savedHome_ = home;
        }
        unsetenv("TRACTVIEW_HOME");
    }
    void TearDown() override {
        initProgramDir(0, nullptr);
        if (savedHome_) {
            setenv("TRACTVIEW_HOME", savedHome_->c_str(), 1);
        } else {
            unsetenv("TRACTVIEW_HOME");
        }
    }

  private:
    std::optional<std::string> savedHome_;
};

TEST_F(ProgramDirTest, DefaultsToTheExecutableFolder) {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(programDir(), exe.parent_path().string());
}

TEST_F(ProgramDirTest, EnvironmentOverridesTheExecutableFolder) {
    test::TempDir dir;
    setenv("TRACTVIEW_HOME", (dir.str() + "/").c_str(), 1);
    EXPECT_EQ(programDir(), dir.str());
    setenv("TRACTVIEW_HOME", "", 1);  // empty counts as unset
    EXPECT_EQ(programDir(), std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(ProgramDirTest, CommandLineOverridesTheEnvironment) {
    test::TempDir env;
    test::TempDir arg;
    setenv("TRACTVIEW_HOME", env.str().c_str(), 1);

    const std::string separate[] = {"tractview", "--program-dir", arg.str()};
    const char* argv1[] = {separate[0].c_str(), separate[1].c_str(), separate[2].c_str()};
    initProgramDir(3, argv1);
    EXPECT_EQ(programDir(), arg.str());

    const std::string joined = "--program-dir=" + env.str() + "/sub/..";
    const char* argv2[] = {"tractview", "--other", joined.c_str()};
    initProgramDir(3, argv2);
    EXPECT_EQ(programDir(), env.str());

    const char* dangling[] = {"tractview", "--program-dir"};  // no folder follows
    initProgramDir(2, dangling);
    EXPECT_EQ(programDir(), env.str());  // from the environment again
}

TEST_F(ProgramDirTest, RelativeCommandLineFolderIsFixedAtStart) {
    test::TempDir dir;
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const char* argv[] = {"tractview", "--program-dir", "sample"};
    initProgramDir(3, argv);
    std::filesystem::current_path(before);
    EXPECT_EQ(programDir(), (dir.path() / "sample").string());
}

}  // namespace
}  // namespace tractview::sys
