// The one exception type of the dBase layer: what failed, in words a user can read.
#pragma once

#include <stdexcept>

namespace tractview::dbase {

class DbaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tractview::dbase
