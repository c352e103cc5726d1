#pragma once

#include <cstdint>
#include <vector>

#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent {

struct Box {
    double minX, minY, maxX, maxY;
    bool intersects(const Box& o) const {
        return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
    bool within(const Box& o) const {
        return minX >= o.minX && maxX <= o.maxX && minY >= o.minY && maxY <= o.maxY;
    }
};

inline Box toBox(const Rectangle& r) {
    return {r.left, r.bottom, r.right, r.top};
}

// A static R-tree over item boxes, packed in Hilbert order into one array of nodes
// (16 entries per node). Built once, queried without recursion.
class PackedRTree {
  public:
    PackedRTree() = default;
    // items[i] is the box of item ids[i].
    PackedRTree(const std::vector<Box>& boxes, const std::vector<std::uint32_t>& ids);

    bool empty() const { return itemCount_ == 0; }
    std::size_t memoryBytes() const;

    // Calls visit(id, box) for every item whose box meets query; visit returns false to stop.
    template <class Visit>
    void search(const Box& query, Visit&& visit) const;

  private:
    static constexpr std::uint32_t kNodeSize = 16;
    std::vector<Box> boxes_;                // leaves first, then each upper level, root last
    std::vector<std::uint32_t> indices_;    // leaf: item id; inner node: first child position
    std::vector<std::uint32_t> levelEnds_;  // end position of each level in boxes_
    std::uint32_t itemCount_ = 0;
};

template <class Visit>
void PackedRTree::search(const Box& query, Visit&& visit) const {
    if (itemCount_ == 0) {
        return;
    }
    // Stack of (node position, level); depth is bounded by the level count.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
    stack.reserve(64);
    stack.emplace_back(std::uint32_t(boxes_.size() - 1), std::uint32_t(levelEnds_.size() - 1));
    while (!stack.empty()) {
        auto [node, level] = stack.back();
        stack.pop_back();
        const std::uint32_t end = std::min<std::uint32_t>(node + kNodeSize, levelEnds_[level]);
        for (std::uint32_t pos = node; pos < end; ++pos) {
            if (!query.intersects(boxes_[pos])) {
                continue;
            }
            if (level == 0) {
                if (!visit(indices_[pos], boxes_[pos])) {
                    return;
                }
            } else {
                stack.emplace_back(indices_[pos], level - 1);
            }
        }
    }
}

}  // namespace mapcomponent
