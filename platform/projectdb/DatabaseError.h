// The one exception type of the project database: what failed, with the
// engine's own message where it gave one.
#pragma once

#include <stdexcept>

namespace tractview::projectdb {

class DatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tractview::projectdb
