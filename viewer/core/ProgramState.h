// Program-wide settings made during start-up and read by the windows.
#pragma once

#include <string>

namespace tractview::core {

struct ProgramState {
    std::string ProjectDbName;  // relative to the program folder
    std::string DataPath;       // prefix of every data path; empty in chooser mode
    bool DataOnDisc = false;
    bool ProfilingOn = false;
    std::string RegionName;  // "Alaska", "Conus" or empty
};

ProgramState& programState();

}  // namespace tractview::core
