#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace draftsrc {

// The points that tracing curves (splines, hatch arcs, leader heads,
// multiline elements) may still add while one file is read: a generous
// multiple of the file's size, so that a small file of huge counts cannot
// ask for gigabytes.
class CadCurveBudget {
  public:
    explicit CadCurveBudget(uint64_t fileBytes)
        : room_(std::min<uint64_t>(fileBytes * 4 + (uint64_t{1} << 16), uint64_t{1} << 24)) {}

    // At most `wanted` points, fewer once the budget runs low; they are spent.
    std::size_t Take(std::size_t wanted) {
        const auto taken = static_cast<std::size_t>(std::min<uint64_t>(wanted, room_));
        room_ -= taken;
        return taken;
    }
    // What is left, without spending it.
    uint64_t Room() const { return room_; }
    void Spend(std::size_t points) { room_ -= std::min<uint64_t>(room_, points); }

  private:
    uint64_t room_;
};

}  // namespace draftsrc
