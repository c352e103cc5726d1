// The project a command line names: "tractview FILE.qop", as a desktop opens
// a project file with the program.
#pragma once

#include <string>
#include <vector>

namespace tractview::core {

// The first argument (program name left out) that is neither an option nor
// the value of one; empty when the command line names no project.
std::string projectFileArgument(const std::vector<std::string>& arguments);

// Makes `file` the project file and its folder the program folder, where the
// project's database and relative data paths are looked up.
void useProjectFile(const std::string& file);

}  // namespace tractview::core
