#include "plugins/draftsrc/model/CadLeaderLines.h"

#include <cmath>

#include "plugins/draftsrc/model/CadPathSets.h"

namespace draftsrc {

void CadLeaderLines::StartLine() {
    if (points_.size() < kMaxVertices) {
        starts_.push_back(static_cast<int32_t>(points_.size()));
    }
}

void CadLeaderLines::Add(const CadPoint3& p) {
    if (!starts_.empty() && points_.size() < kMaxVertices) {
        points_.push_back(p);
    }
}

CadPoint3* CadLeaderLines::LastOfLine() {
    if (starts_.empty() || points_.size() <= static_cast<std::size_t>(starts_.back())) {
        return nullptr;
    }
    return &points_.back();
}

void CadLeaderLines::ExtendLastLine(double length) {
    if (starts_.empty() || points_.size() < static_cast<std::size_t>(starts_.back()) + 2 ||
        !(length > 0) || !std::isfinite(length)) {
        return;
    }
    const CadPoint3 end = points_.back();
    const CadPoint3 before = points_[points_.size() - 2];
    const double run = std::hypot(end.x - before.x, end.y - before.y);
    if (run > 0) {
        Add({end.x + (end.x - before.x) / run * length, end.y + (end.y - before.y) / run * length,
             end.z});
    }
}

void CadLeaderLines::AddArrowHeads(double size) {
    if (!(size > 0) || !std::isfinite(size)) {
        return;
    }
    const std::size_t lines = starts_.size();
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t start = static_cast<std::size_t>(starts_[i]);
        const std::size_t end =
            i + 1 < lines ? static_cast<std::size_t>(starts_[i + 1]) : points_.size();
        if (end - start < 2) {
            continue;
        }
        const CadPoint3 tip = points_[start];
        const CadPoint3 next = points_[start + 1];
        const double length = std::hypot(next.x - tip.x, next.y - tip.y);
        if (!(length > 0)) {
            continue;
        }
        const double ux = (next.x - tip.x) / length, uy = (next.y - tip.y) / length;
        const double bx = tip.x + ux * size, by = tip.y + uy * size;
        const double half = size / 6;
        heads_.push_back({tip,
                          {bx - uy * half, by + ux * half, tip.z},
                          {bx + uy * half, by - ux * half, tip.z}});
    }
}

CadPathSet* CadLeaderLines::Record(DrawingArena& arena, const CadGraphic& header,
                                   int32_t kind) const {
    std::vector<CadPoint3> points = points_;
    std::vector<int32_t> starts = starts_;
    for (const Head& head : heads_) {
        starts.push_back(static_cast<int32_t>(points.size()));
        points.insert(points.end(), {head.tip, head.left, head.right, head.tip});
    }
    return NewCadPathSet(arena, header, kind, points, starts);
}

}  // namespace draftsrc
