// tvproject: creates, changes, checks and imports the projects tractview opens.
#include <iostream>
#include <string>
#include <vector>

#include "tools/tvproject/CommandLine.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tractview::tvproject::runTvProject(args, std::cout, std::cerr);
}
