// Starting another program directly, without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tractview::sys {

// Starts arguments[0] (looked up in PATH when it holds no '/') with the other
// elements as its arguments. The program inherits this process's environment
// and, when workingDir is not empty, runs in that folder; this process keeps
// its own current folder either way. With waitForExit the call returns once
// the program has ended; otherwise the program is reaped in the background so
// it leaves no zombie. Returns whether the program started: a missing or
// non-executable program, or a working folder that cannot be entered, gives
// false.
bool startProgram(const std::vector<std::string>& arguments, bool waitForExit,
                  const std::string& workingDir = {});

// Splits the command line with splitCommandLine and starts it as above.
// An empty command line starts nothing and gives false.
bool startCommandLine(std::string_view commandLine, bool waitForExit,
                      const std::string& workingDir = {});

}  // namespace tractview::sys
