#include "platform/sys/ProcessStart.h"

#include "platform/sys/tests/TempDir.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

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

TEST(ProcessStart, ProgramsStartWithOrdinarySignals) {
    test::TempDir dir;
    const std::string out = (dir.path() / "signals.txt").string();
    sigset_t pipeBlocked;
    sigemptyset(&pipeBlocked);
    sigaddset(&pipeBlocked, SIGPIPE);
    sigset_t previousMask;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipeBlocked, &previousMask), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previousAction {};
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &previousAction), 0);

    const bool started = startProgram(
        {"/bin/sh", "-c", "grep -E '^(SigBlk|SigIgn)' /proc/self/status > \"$0\"", out}, true);
    sigaction(SIGPIPE, &previousAction, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    ASSERT_TRUE(started);
    // SIGPIPE is signal 13: bit 12 of the masks, in the fourth hex digit from the right.
    std::istringstream status(readFile(out));
    std::string name;
    std::string mask;
    int seen = 0;
    while (status >> name >> mask) {
        ++seen;
        ASSERT_GE(mask.size(), 4u) << name;
        const int digit = std::stoi(mask.substr(mask.size() - 4, 1), nullptr, 16);
        EXPECT_EQ(digit & 1, 0) << name << " " << mask;
    }
    EXPECT_EQ(seen, 2);
}

TEST(ProcessStart, StartsWithoutWaiting) {
    EXPECT_TRUE(startProgram({"/bin/sh", "-c", "exit 3"}, false));
}

}  // namespace
}  // namespace tractview::sys
