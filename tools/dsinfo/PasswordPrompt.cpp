/*
 * Reads a password from a terminal with echo switched off. PromptForPassword opens the controlling
 * terminal itself, so it still works when standard input and output are redirected, and passes
 * that descriptor to ReadPasswordWithoutEcho. That function writes the prompt, switches echo off,
 * reads one line and then restores the saved settings.
 */
#include "tools/dsinfo/PasswordPrompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Retries a write that a signal interrupted and carries on after partial writes; any other error,
// or a write of zero bytes, answers false.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// One line without its end; nothing when the input ends first.
std::optional<std::string> ReadLine(int fd) {
    std::string line;
    for (;;) {
        char c = 0;
        // Reads one byte at a time so that nothing after the line end is taken from the terminal;
        // an interrupted read is retried.
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        if (c == '\n' || c == '\r')
            return line;
        line += c;
    }
}

}  // namespace

std::optional<std::string> ReadPasswordWithoutEcho(int fd, const std::string& prompt) {
    termios original{};
    if (::tcgetattr(fd, &original) != 0)
        return std::nullopt;
    termios quiet = original;
    // ECHONL is cleared as well, so even the Enter does not echo, which is why a newline is
    // written afterwards.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    if (!WriteAll(fd, prompt) || ::tcsetattr(fd, TCSAFLUSH, &quiet) != 0)
        return std::nullopt;
    // The saved settings are put back whether or not a line was read, so a failed read never
    // leaves the terminal silent.
    std::optional<std::string> password = ReadLine(fd);
    ::tcsetattr(fd, TCSAFLUSH, &original);
    WriteAll(fd, "\n");  // the Enter the user typed was not echoed either
    return password;
}

std::optional<std::string> PromptForPassword(const std::string& prompt) {
    const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return std::nullopt;
    std::optional<std::string> password = ReadPasswordWithoutEcho(terminal, prompt);
    ::close(terminal);
    return password;
}
