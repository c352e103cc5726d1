#include "platform/sys/SingleInstance.h"

#include "platform/sys/ProcessStart.h"
#include "platform/sys/tests/TempDir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tractview::sys {
namespace {

// Asks from a separate process whether it would be the only instance:
// 1 when it would, 0 when refused, -1 when the child did not report.
int claimFromAnotherProcess(const std::string& folder) {
    const pid_t pid = fork();
    if (pid == 0) {
        SingleInstance claim("tractview", folder);
        _exit(claim.isOnlyInstance() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(SingleInstance, SecondProcessIsRefusedWhileTheFirstHoldsTheClaim) {
    test::TempDir dir;
    EXPECT_EQ(claimFromAnotherProcess(dir.str()), 1);  // nobody holds it yet
    {
        SingleInstance first("tractview", dir.str());
        ASSERT_TRUE(first.isOnlyInstance());
        EXPECT_EQ(claimFromAnotherProcess(dir.str()), 0);

        SingleInstance other("otherprogram", dir.str());  // claims are per program
        EXPECT_TRUE(other.isOnlyInstance());
    }
    EXPECT_EQ(claimFromAnotherProcess(dir.str()), 1);  // released with the object
}

TEST(SingleInstance, StartedProgramsDoNotInheritTheClaim) {
    test::TempDir dir;
    const std::string listing = dir.str() + "/fds.txt";
    SingleInstance first("tractview", dir.str());
    ASSERT_TRUE(first.isOnlyInstance());
    // An inherited lock would outlive us in a long-running child: list what the child has open.
    ASSERT_TRUE(startProgram(
        {"/bin/sh", "-c", "for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$0\"", listing},
        true));
    std::ifstream in(listing);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str(), "");
    EXPECT_EQ(text.str().find(".lock"), std::string::npos) << text.str();
}

TEST(SingleInstance, UnusableFolderGrantsTheClaim) {
    test::TempDir dir;
    SingleInstance claim("tractview", dir.str() + "/missing");
    EXPECT_TRUE(claim.isOnlyInstance());
}

}  // namespace
}  // namespace tractview::sys
