#include "plugins/draftsrc/dwg/DwgWholeEntities.h"

// DIMENSION, of every kind: what it shows is drawn in its anonymous block,
// whose contents are in the dimension's own plane. The record is an insert
// of that block at the origin, as the DXF reader makes it. The data common
// to all kinds starts with the plane's normal; the block is the second
// handle after the common entity handles, the dimension style the first.

namespace draftsrc {

CadEntity* ReadDwgDimension(DwgObject& o, const CadGraphic& header, DwgWholeContext& context) {
    if (o.From(DwgRelease::R2010)) {
        o.data.RawChar();  // version
    }
    const CadPoint3 normal = o.data.BitDouble3();
    o.handles.Handle();  // dimension style
    const uint64_t block = o.NextHandle();
    auto* dimension = context.drawing.arena.New<CadInsert>();
    static_cast<CadGraphic&>(*dimension) = header;
    dimension->kind = kCadDimension;
    dimension->axes = ArbitraryAxes(normal);
    // A dimension without a block of its own draws nothing.
    const auto found = context.blocks.find(block);
    dimension->block = found == context.blocks.end() ? -1 : found->second;
    return dimension;
}

}  // namespace draftsrc
