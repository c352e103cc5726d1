// Reading a server password from the terminal, so that it shows neither on the
// screen nor in the process list or the shell's history.
#pragma once

#include <optional>
#include <string>

// Writes `prompt` to the terminal `fd`, reads one line from it with echo
// switched off and switches echo back on. Nothing when `fd` is no terminal or
// the input ends before a line does.
std::optional<std::string> ReadPasswordWithoutEcho(int fd, const std::string& prompt);

// The same on the process's controlling terminal; nothing without one.
std::optional<std::string> PromptForPassword(const std::string& prompt);
