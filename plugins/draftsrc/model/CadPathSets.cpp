#include "plugins/draftsrc/model/CadPathSets.h"

#include <algorithm>

namespace draftsrc {

CadPathSet* NewCadPathSet(DrawingArena& arena, int32_t kind, std::span<const CadPoint3> points,
                          std::span<const int32_t> partStarts) {
    auto* record = arena.New<CadPathSet>();
    record->kind = kind;
    record->points = arena.NewArray<CadPoint3>(points.size());
    std::copy(points.begin(), points.end(), record->points);
    record->pointCount = static_cast<int32_t>(points.size());
    record->partStarts = arena.NewArray<int32_t>(partStarts.size());
    std::copy(partStarts.begin(), partStarts.end(), record->partStarts);
    record->partCount = static_cast<int32_t>(partStarts.size());
    return record;
}

CadPathSet* NewCadPathSet(DrawingArena& arena, const CadGraphic& header, int32_t kind,
                          std::span<const CadPoint3> points, std::span<const int32_t> partStarts) {
    CadPathSet* record = NewCadPathSet(arena, kind, points, partStarts);
    static_cast<CadGraphic&>(*record) = header;
    record->kind = kind;
    return record;
}

}  // namespace draftsrc
