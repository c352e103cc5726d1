#include "plugins/draftsrc/dwg/DwgWholeEntities.h"
#include "plugins/draftsrc/model/CadLeaderLines.h"

// LEADER: its line, and an arrow head at its start unless the leader has
// none, drawn by the drawing model's leader lines as the DXF reader draws
// them. The arrow size is the default one unless the leader's extended data
// overrides the dimension style's arrow size (variable 41) or scale (40).

namespace draftsrc {

namespace {

// Extended data items: a code byte (the DXF group code less 1000), then the
// value. Variables are set by a short (1070) naming the variable and a real
// (1040) giving its value.
double ArrowSizeOverride(const DwgObject& o) {
    DwgBitReader eed = o.ExtendedData();
    double arrowSize = kCadDefaultArrowSize;
    double scale = 1;
    int16_t variable = 0;
    for (int16_t size = eed.BitShort(); size != 0 && !eed.Failed(); size = eed.BitShort()) {
        eed.Handle();  // the application
        const uint64_t end = eed.Position() + uint64_t{static_cast<uint16_t>(size)} * 8;
        while (eed.Position() < end && !eed.Failed()) {
            const uint64_t at = eed.Position();
            switch (eed.RawChar()) {
                case 0:  // a string
                    if (o.From(DwgRelease::R2007)) {
                        eed.Seek(at + 8 + 16 +
                                 uint64_t{static_cast<uint16_t>(eed.RawShort())} * 16);
                    } else {
                        const uint64_t length = eed.RawChar();
                        eed.Seek(at + 8 + 8 + 16 + length * 8);
                    }
                    break;
                case 2:  // a brace
                    eed.RawChar();
                    break;
                case 3:  // a layer or an entity handle
                case 5:
                case 41:  // a distance or a scale
                case 42:
                    eed.Seek(at + 8 + 64);
                    break;
                case 4: {  // binary data
                    const uint64_t length = eed.RawChar();
                    eed.Seek(at + 16 + length * 8);
                    break;
                }
                case 10:  // points
                case 11:
                case 12:
                case 13:
                    eed.Seek(at + 8 + 3 * 64);
                    break;
                case 40: {
                    const double value = eed.RawDouble();
                    if (variable == 40 || variable == 41) {
                        (variable == 41 ? arrowSize : scale) = value;
                        variable = 0;
                    }
                    break;
                }
                case 70:
                    variable = eed.RawShort();
                    break;
                case 71:
                    eed.RawLong();
                    break;
                default:  // not an item: the rest of this application's data is passed over
                    eed.Seek(end);
                    break;
            }
        }
        eed.Seek(end);
    }
    return arrowSize * (scale > 0 ? scale : 1);
}

}  // namespace

CadEntity* ReadDwgLeader(DwgObject& o, const CadGraphic& header, DwgWholeContext& context) {
    DwgBitReader& d = o.data;
    d.Bit();
    d.BitShort();  // annotation type
    d.BitShort();  // path type
    const int32_t count = DwgBoundedCount(d.BitLong(), d, 6);
    CadLeaderLines lines;
    lines.StartLine();
    for (int32_t i = 0; i < count; ++i) {
        lines.Add(d.BitDouble3());
    }
    for (int i = 0; i < 4; ++i) {
        d.BitDouble3();  // origin, normal, x direction, block offset
    }
    if (o.From(DwgRelease::R14)) {
        d.BitDouble3();  // end point projection
    }
    if (!o.From(DwgRelease::R2000)) {
        d.BitDouble();  // text gap
    }
    d.BitDouble();  // text box height
    d.BitDouble();  // text box width
    d.Bit();        // hook line direction
    const bool arrowHead = d.Bit() == 1;
    if (arrowHead) {
        lines.AddArrowHeads(ArrowSizeOverride(o));
    }
    return lines.Record(context.drawing.arena, header, kCadLeader);
}

}  // namespace draftsrc
