// The program folder: where the project file, the project database and the
// timing logs live.
#pragma once

#include <string>

namespace tractview::sys {

// Remembers the folder given on the command line as "--program-dir DIR" or
// "--program-dir=DIR" (the last one wins); without one, forgets an earlier one.
void initProgramDir(int argc, const char* const* argv);

// Remembers `folder` as if it came from the command line; empty forgets it.
void setProgramDir(const std::string& folder);

// The program folder as an absolute path without a trailing separator, ready
// for the stored style of joining (folder + "\" + name). In order of
// precedence: the folder from the command line, the TRACTVIEW_HOME environment
// variable when set and not empty, <prefix>/share/tractview for an installed
// program (executable in <prefix>/bin), else the folder of the executable.
std::string programDir();

}  // namespace tractview::sys
