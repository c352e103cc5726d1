/*
 * Builds a static R-tree from the bottom up. Item boxes are ordered by the Hilbert index of their
 * centres, scaled onto a 2^16 grid that spans all boxes, and stored as leaves. Each upper level
 * then unites runs of kNodeSize consecutive entries of the level below, until one root remains.
 */
#include "viewer/mapcomponent/PackedRTree.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace mapcomponent {

namespace {

// Hilbert index of (x, y) on a 2^16 grid.
std::uint32_t hilbert(std::uint32_t x, std::uint32_t y) {
    std::uint32_t d = 0;
    for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
        const std::uint32_t rx = (x & s) > 0;
        const std::uint32_t ry = (y & s) > 0;
        d += s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = s - 1 - x;
                y = s - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

Box unite(const Box& a, const Box& b) {
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
            std::max(a.maxY, b.maxY)};
}

}  // namespace

PackedRTree::PackedRTree(const std::vector<Box>& boxes, const std::vector<std::uint32_t>& ids)
    : itemCount_(std::uint32_t(boxes.size())) {
    // With no boxes every array stays empty and itemCount_ stays 0, which search checks before it
    // reads the root.
    if (boxes.empty()) {
        return;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    Box all{inf, inf, -inf, -inf};
    for (const Box& b : boxes) {
        all = unite(all, b);
    }
    const double w = all.maxX - all.minX;
    const double h = all.maxY - all.minY;
    auto grid = [](double v, double lo, double span) {
        // A zero span (all centres on one line) or a NaN span puts every centre in cell 0 on that
        // axis instead of dividing by it.
        if (!(span > 0)) {
            return std::uint32_t(0);
        }
        return std::uint32_t(std::clamp((v - lo) / span * 65535.0, 0.0, 65535.0));
    };
    std::vector<std::uint32_t> keys(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        keys[i] = hilbert(grid((b.minX + b.maxX) / 2, all.minX, w),
                          grid((b.minY + b.maxY) / 2, all.minY, h));
    }
    std::vector<std::uint32_t> order(boxes.size());
    std::iota(order.begin(), order.end(), 0u);
    // Equal keys keep no particular order, since std::sort is not stable.
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });

    // ids must hold at least as many entries as boxes, because ids[i] is read for every box.
    for (std::uint32_t i : order) {
        boxes_.push_back(boxes[i]);
        indices_.push_back(ids[i]);
    }
    levelEnds_.push_back(std::uint32_t(boxes_.size()));
    std::uint32_t levelStart = 0;
    // Example with 40 items: the leaves are 0-39, then nodes 40, 41 and 42 point at children 0, 16
    // and 32, then root 43 points at 40, so levelEnds_ becomes {40, 43, 44}. A single item is its
    // own root.
    while (levelEnds_.back() - levelStart > 1) {
        const std::uint32_t levelEnd = levelEnds_.back();
        for (std::uint32_t pos = levelStart; pos < levelEnd; pos += kNodeSize) {
            Box node = boxes_[pos];
            const std::uint32_t end = std::min(pos + kNodeSize, levelEnd);
            for (std::uint32_t j = pos + 1; j < end; ++j) {
                node = unite(node, boxes_[j]);
            }
            boxes_.push_back(node);
            indices_.push_back(pos);
        }
        levelStart = levelEnd;
        levelEnds_.push_back(std::uint32_t(boxes_.size()));
    }
}

// Counts reserved capacity, not only the used size.
std::size_t PackedRTree::memoryBytes() const {
    return boxes_.capacity() * sizeof(Box) + indices_.capacity() * sizeof(std::uint32_t) +
           levelEnds_.capacity() * sizeof(std::uint32_t);
}

}  // namespace mapcomponent
