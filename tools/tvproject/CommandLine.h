// The command line of tvproject: one command and its options, each command
// with its own --help. Answers the exit status: 0 done (for check: nothing
// wrong), 1 check found faults, 2 bad usage or a failure (the reason on `err`).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tractview::tvproject {

int runTvProject(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tractview::tvproject
