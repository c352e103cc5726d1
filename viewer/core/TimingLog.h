// The timing logs written while the project file's Profile key is "Yes":
// load.log (rewritten for each map load) and drawlog.txt (appended per drawn layer).
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace tractview::core {

// Seconds since midnight, in single precision as the logs record them.
float timerSeconds();

// The shortest general decimal form of a single-precision number (0.34375, 2, 1E-05).
std::string formatSingle(float value);

class LoadLog {
  public:
    // Creates the file anew; writes nothing when it cannot be created.
    explicit LoadLog(const std::string& storedPath);
    void write(std::string_view layerName, float seconds);

  private:
    std::ofstream out_;
};

void appendDrawLog(const std::string& storedPath, std::string_view layerName, float seconds);
void deleteFile(const std::string& storedPath);

}  // namespace tractview::core
