// The one failure type of tvproject: what went wrong, with the file or row it concerns.
#pragma once

#include <stdexcept>

namespace tractview::tvproject {

class ProjectError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace tractview::tvproject
