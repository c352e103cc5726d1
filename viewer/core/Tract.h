// A tract found under a rationale click, and the tracts of the last list search
// keyed by their identifiers.
#pragma once

#include <string>
#include <vector>

namespace tractview::core {

struct tract {
    std::string Name;         // the tract identifier (the layer's "TRACT" value)
    std::string LayerName;    // the map layer it was found in
    std::string DepositType;  // "DEP_TYPE", empty when the layer has no such field
    std::string Html;         // the rationale page, relative to the data path
};

// Tracts by Name (compared without regard to case), in the order added.
class TractCollection {
  public:
    // Throws AppError 457 when a tract of that name is already there.
    void add(tract found);
    // Null when absent.
    const tract* find(const std::string& name) const;
    int count() const { return int(tracts_.size()); }
    const std::vector<tract>& items() const { return tracts_; }

  private:
    std::vector<tract> tracts_;
};

}  // namespace tractview::core
