// Spatial search methods as PostGIS predicates behind the && index pre-filter.
#pragma once

#include <optional>
#include <string>

namespace kova {

// The condition that a feature geometry g stands in `method` to the search shape s
// (both SQL expressions); nothing for an unknown method.
std::optional<std::string> spatialCondition(int method, const std::string& g, const std::string& s,
                                            bool truth);

}  // namespace kova
