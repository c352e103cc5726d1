// Splitting a command line into program and arguments without a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tractview::sys {

// Splits the way Windows programs split their command line, so stored command
// lines with backslash paths keep their meaning: blanks and tabs separate
// arguments outside double quotes; a double quote starts or ends a quoted
// part; 2n backslashes before a quote give n backslashes and the quote still
// counts, 2n+1 give n backslashes and a literal quote; other backslashes are
// plain characters. An unterminated quote runs to the end of the line.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

}  // namespace tractview::sys
