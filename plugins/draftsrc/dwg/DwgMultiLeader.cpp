#include <string>

#include "plugins/draftsrc/dwg/DwgWholeEntities.h"
#include "plugins/draftsrc/model/CadLeaderLines.h"

// MULTILEADER: its annotation context, held in the entity's own data, gives
// the leader roots (each with its connection point, dog-leg and lines), the
// arrow head size and the text, if the content is a text. As the DXF reader
// draws it, each root's lines run on into one line ending at the connection
// point and along the dog-leg, with an arrow head at its start; the text
// becomes a text record of its own that follows the lines in the entity
// list. The style's settings after the context are not needed.

namespace draftsrc {

namespace {

// The smallest a root, a line and a break can be, in bits.
constexpr uint64_t kRootBits = 1 + 1 + 6 + 6 + 2 + 2 + 2 + 2;
constexpr uint64_t kLineBits = 2 + 2 + 2;
constexpr uint64_t kPairBits = 12;

void SkipPairs(DwgBitReader& d) {
    for (int32_t i = 0, n = DwgBoundedCount(d.BitLong(), d, kPairBits); i < n; ++i) {
        d.BitDouble3();
        d.BitDouble3();
    }
}

void ReadLeaderLine(DwgObject& o, CadLeaderLines& lines) {
    DwgBitReader& d = o.data;
    for (int32_t i = 0, n = DwgBoundedCount(d.BitLong(), d, 6); i < n; ++i) {
        lines.Add(d.BitDouble3());
    }
    for (int32_t i = 0, n = DwgBoundedCount(d.BitLong(), d, 4); i < n && !d.Failed(); ++i) {
        d.BitLong();  // segment index
        SkipPairs(d);
    }
    d.BitLong();  // line index
    if (o.From(DwgRelease::R2010)) {
        d.BitShort();  // leader type
        d.TableColour();
        o.handles.Handle();  // line type
        d.BitLong();         // line weight
        d.BitDouble();       // arrow size
        o.handles.Handle();  // arrow symbol
        d.BitLong();         // overrides
    }
}

void ReadRoot(DwgObject& o, CadLeaderLines& lines) {
    DwgBitReader& d = o.data;
    lines.StartLine();
    d.Bit();  // content valid
    d.Bit();
    const CadPoint3 connection = d.BitDouble3();
    const CadPoint3 dogleg = d.BitDouble3();
    SkipPairs(d);  // breaks
    d.BitLong();   // leader index
    const double doglegLength = d.BitDouble();
    for (int32_t i = 0, n = DwgBoundedCount(d.BitLong(), d, kLineBits); i < n && !d.Failed(); ++i) {
        ReadLeaderLine(o, lines);
    }
    if (o.From(DwgRelease::R2010)) {
        d.BitShort();  // attachment direction
    }
    lines.Add(connection);
    lines.Add({connection.x + dogleg.x * doglegLength, connection.y + dogleg.y * doglegLength,
               connection.z});
}

}  // namespace

CadEntity* ReadDwgMultiLeader(DwgObject& o, const CadGraphic& header, DwgWholeContext& context) {
    DwgBitReader& d = o.data;
    if (o.From(DwgRelease::R2010)) {
        d.BitShort();  // version
    }
    CadLeaderLines lines;
    for (int32_t i = 0, n = DwgBoundedCount(d.BitLong(), d, kRootBits); i < n && !d.Failed(); ++i) {
        ReadRoot(o, lines);
    }
    d.BitDouble();   // overall scale
    d.BitDouble3();  // content base point
    const double textHeight = d.BitDouble();
    const double arrowSize = d.BitDouble();
    d.BitDouble();  // landing gap
    for (int i = 0; i < 4; ++i) {
        d.BitShort();  // attachments, alignment, attachment type
    }
    std::string text;
    CadPoint3 location;
    double rotation = 0;
    int16_t alignment = 0;
    const bool hasText = d.Bit() == 1;
    if (hasText) {
        text = o.Texts().Text();
        d.BitDouble3();      // normal
        o.handles.Handle();  // text style
        location = d.BitDouble3();
        d.BitDouble3();  // direction
        rotation = d.BitDouble();
        d.BitDouble();  // boundary width
        d.BitDouble();  // boundary height
        d.BitDouble();  // line spacing factor
        d.BitShort();   // line spacing style
        d.TableColour();
        alignment = d.BitShort();
    }
    if (d.Failed()) {
        return nullptr;
    }
    lines.AddArrowHeads(arrowSize);
    CadPathSet* leader = lines.Record(context.drawing.arena, header, kCadMultiLeader);
    if (!hasText || text.empty()) {
        return leader;
    }
    auto* label = context.drawing.arena.New<CadMText>();
    static_cast<CadGraphic&>(*label) = header;
    label->kind = kCadMultiLeaderText;
    label->insertion = {location.x, location.y};
    label->height = textHeight;
    label->rotation = rotation;
    label->text = context.drawing.arena.CopyString(text);
    label->attachment = alignment;
    leader->next = label;
    return leader;
}

}  // namespace draftsrc
