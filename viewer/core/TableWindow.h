// What the main window asks of a layer's table window (the window itself lives with
// the other dialogs).
#pragma once

#include <string>

namespace tractview::core {

class TableWindow {
  public:
    virtual ~TableWindow() = default;
    // Moves to the first row matching the expression (id = value); throws
    // std::runtime_error when the expression cannot be run.
    virtual void ShowRecord(const std::string& expression) = 0;
};

}  // namespace tractview::core
