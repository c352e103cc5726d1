// The password prompt on a pseudo-terminal: the line typed is read, never
// echoed, and the terminal is left echoing as before.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tools/dsinfo/PasswordPrompt.h"

namespace {

// Everything the terminal has shown so far, waiting up to `wait` for more.
std::string Shown(int master, std::chrono::milliseconds wait) {
    // Collects output until poll sees nothing for `wait`, so each call lasts at least that long
    // after the last byte. A read error or end of file also stops it.
    std::string shown;
    pollfd readable{master, POLLIN, 0};
    while (::poll(&readable, 1, static_cast<int>(wait.count())) > 0) {
        char buffer[256];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    return shown;
}

// Also false when fd is no terminal, since tcgetattr then fails.
bool Echoes(int fd) {
    termios modes{};
    return ::tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
}

TEST(PasswordPrompt, ReadsTheLineTypedWithoutShowingIt) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_TRUE(Echoes(terminal));

    std::optional<std::string> read;
    // The prompt blocks while reading, so it runs on its own thread; read is only looked at after
    // join.
    std::thread prompt([&] { read = ReadPasswordWithoutEcho(terminal, "Password: "); });
    std::string shown;
    // Drains the prompt while waiting, at most 500 rounds of 10 ms, for echo to go off. Text typed
    // earlier would be echoed.
    for (int tries = 0; tries < 500 && Echoes(terminal); ++tries)
        shown += Shown(master, std::chrono::milliseconds(10));
    ASSERT_FALSE(Echoes(terminal)) << "echo was never switched off";
    const std::string typed = "s3cret word\n";
    // Bytes written to the master side arrive as typed input on terminal.
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    prompt.join();
    shown += Shown(master, std::chrono::milliseconds(100));

    EXPECT_EQ(read, "s3cret word");
    EXPECT_TRUE(Echoes(terminal)) << "echo is switched back on";
    // Only the prompt and a line end appear; the typed text never does, and the returned line has
    // no newline.
    EXPECT_EQ(shown, "Password: \r\n");
    ::close(terminal);
    ::close(master);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(ReadPasswordWithoutEcho(pipeEnds[0], "Password: "), std::nullopt)
        << "a pipe is no terminal";
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

}  // namespace
