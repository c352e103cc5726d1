// The region chooser's image map: rectangles in picture pixels that stand for
// Alaska and the conterminous states.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tractview::core {

struct MBR {
    std::int16_t xMin, xMax, yMin, yMax;
    // Strictly inside: the shared edge of two rectangles belongs to neither.
    bool contains(double x, double y) const { return xMin < x && x < xMax && yMin < y && y < yMax; }
};

class RegionHitMap {
  public:
    RegionHitMap() { SetMBR(); }

    void SetMBR();
    bool ChooseAlaska(double x, double y) const;
    bool ChooseConus(double x, double y) const;
    // "Alaska", "Conus" or empty, for a point in picture pixels; Alaska is tested first.
    std::string regionAt(double x, double y) const;

    // The status text of a region: "Alaska" or "Conterminous United States".
    static std::string regionCaption(const std::string& region);

  private:
    std::vector<MBR> alaska_;
    std::vector<MBR> conus_;
};

}  // namespace tractview::core
