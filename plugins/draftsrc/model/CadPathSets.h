#pragma once

#include <cstdint>
#include <span>

#include "plugins/draftsrc/model/CadEntity.h"
#include "plugins/draftsrc/model/DrawingArena.h"

namespace draftsrc {

// A record of paths of points (common header left as constructed): parts
// start at the given indexes. Points and part starts are copied into the arena.
CadPathSet* NewCadPathSet(DrawingArena& arena, int32_t kind, std::span<const CadPoint3> points,
                          std::span<const int32_t> partStarts);

// The same with the given common header.
CadPathSet* NewCadPathSet(DrawingArena& arena, const CadGraphic& header, int32_t kind,
                          std::span<const CadPoint3> points, std::span<const int32_t> partStarts);

}  // namespace draftsrc
