// check: everything in a project that would make the viewer fail, draw less
// than the data hold, or draw wrongly, each with the file and the row it is in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tractview::tvproject {

struct Finding {
    std::string file;  // the file or folder concerned
    std::string row;   // "LayerInfo LayerId 7 (Deposits)"; empty for a file-wide finding
    std::string message;
    bool warning = false;  // worth knowing, but the project works
};

std::vector<Finding> checkProject(const std::filesystem::path& dir);

// "file: row: message", one finding a line.
std::string findingText(const Finding& finding);

}  // namespace tractview::tvproject
