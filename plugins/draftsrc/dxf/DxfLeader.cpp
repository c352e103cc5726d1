#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/draftsrc/dxf/DxfWholeEntities.h"
#include "plugins/draftsrc/model/CadLeaderLines.h"

// LEADER and MULTILEADER: their lines with arrow heads, drawn by the
// drawing model's leader lines. A multileader's text becomes a text record
// of its own that follows the lines in the entity list.

namespace draftsrc {

namespace {

// Coordinates arrive one group at a time: x starts a vertex, y and z fill
// the last one of the line.
void SetCoordinate(CadLeaderLines& lines, int axis, double value) {
    if (axis == 0) {
        lines.Add({value, 0, 0});
    } else if (CadPoint3* last = lines.LastOfLine()) {
        (axis == 1 ? last->y : last->z) = value;
    }
}

// Extended data may override the dimension style's arrow size (41) and
// scale (40): a 1070 group naming the variable, then its 1040 value.
struct StyleOverrides {
    int16_t variable = 0;
    double arrowSize = -1;  // negative: the style's
    double scale = -1;

    bool Read(DxfGroupReader& reader, int16_t code) {
        if (code == 1070) {
            variable = reader.ReadInt16();
            return true;
        }
        if (code == 1040 && (variable == 40 || variable == 41)) {
            (variable == 41 ? arrowSize : scale) = reader.ReadReal();
            variable = 0;
            return true;
        }
        return false;
    }
    // The arrow size: overridden or the style's, times the overridden scale or
    // the style's.
    double ArrowSize(const DxfDimensionStyle& style) const {
        const double size = arrowSize >= 0 ? arrowSize : style.sizes.arrowSize;
        return size * (scale > 0 ? scale : style.Scale());
    }
    double Scale(const DxfDimensionStyle& style) const { return scale > 0 ? scale : style.Scale(); }
};

}  // namespace

CadEntity* ReadDxfLeader(DxfFamilyContext& context) {
    DxfGroupReader& reader = context.state.groups;
    CadLeaderLines lines;
    lines.StartLine();
    StyleOverrides overrides;
    std::string styleName;
    bool arrowHead = true;
    bool withText = true;  // created with a text annotation
    double textWidth = 0;
    for (int16_t code = reader.ReadCode(); code != 0; code = reader.ReadCode()) {
        if (overrides.Read(reader, code) || context.ReadCommon(code)) {
            continue;
        }
        switch (code) {
            case 10:
            case 20:
            case 30:
                SetCoordinate(lines, code / 10 - 1, reader.ReadReal());
                break;
            case 3:
                styleName = reader.ReadString();
                break;
            case 41:
                textWidth = reader.ReadReal();
                break;
            case 71:
                arrowHead = reader.ReadInt16() != 0;
                break;
            case 73:
                withText = reader.ReadInt16() == 0;
                break;
            default:
                reader.SkipValue();
                break;
        }
    }
    const DxfDimensionStyle& style = context.state.DimensionStyle(styleName);
    // A style that puts texts above the line underlines the text: the line
    // runs on under it, its width and the gap after it.
    if (withText && style.textAbove && textWidth > 0) {
        lines.ExtendLastLine(textWidth + style.textGap * overrides.Scale(style));
    }
    if (arrowHead) {
        lines.AddArrowHeads(overrides.ArrowSize(style));
    }
    return lines.Record(context.Arena(), context.header, kCadLeader);
}

// The groups of a multileader nest in blocks opened and closed by strings:
// the context data (300 ... 301), its leaders (302 ... 303) and their lines
// (304 ... 305). Inside the context data but outside a leader, 304 is the
// text itself.
CadEntity* ReadDxfMultiLeader(DxfFamilyContext& context) {
    DxfGroupReader& reader = context.state.groups;
    CadLeaderLines lines;
    enum class Block { kEntity, kContext, kLeader, kLine } block = Block::kEntity;
    CadPoint3 lastPoint, dogleg;
    bool hasLastPoint = false;
    double doglegLength = 0;
    double arrowSize = kCadDefaultArrowSize;
    double textHeight = 1;
    double textRotation = 0;
    int16_t attachment = 1;
    CadPoint3 textAt;
    std::string text;
    bool hasText = false;
    // A leader ends its last line at its last point, then runs along the dogleg.
    const auto finishLeader = [&] {
        if (hasLastPoint) {
            lines.Add(lastPoint);
            lines.Add({lastPoint.x + dogleg.x * doglegLength, lastPoint.y + dogleg.y * doglegLength,
                       lastPoint.z});
        }
    };
    for (int16_t code = reader.ReadCode(); code != 0; code = reader.ReadCode()) {
        if (block == Block::kEntity && context.ReadCommon(code)) {
            continue;
        }
        switch (block) {
            case Block::kEntity:
                if (code == 300) {
                    block = Block::kContext;
                }
                reader.SkipValue();
                continue;
            case Block::kContext:
                switch (code) {
                    case 301:
                        block = Block::kEntity;
                        break;
                    case 302:
                        block = Block::kLeader;
                        hasLastPoint = false;
                        dogleg = {};
                        doglegLength = 0;
                        lines.StartLine();
                        break;
                    case 304:
                        text = reader.ReadString();
                        hasText = true;
                        continue;
                    case 12:
                        textAt.x = reader.ReadReal();
                        continue;
                    case 22:
                        textAt.y = reader.ReadReal();
                        continue;
                    case 32:
                        textAt.z = reader.ReadReal();
                        continue;
                    case 41:
                        textHeight = reader.ReadReal();
                        continue;
                    case 42:
                        textRotation = reader.ReadReal();
                        continue;
                    case 140:
                        arrowSize = reader.ReadReal();
                        continue;
                    case 171:
                        attachment = reader.ReadInt16();
                        continue;
                    default:
                        break;
                }
                reader.SkipValue();
                continue;
            case Block::kLeader:
                switch (code) {
                    case 303:
                        finishLeader();
                        block = Block::kContext;
                        break;
                    case 304:
                        block = Block::kLine;
                        break;
                    case 10:
                        lastPoint.x = reader.ReadReal();
                        hasLastPoint = true;
                        continue;
                    case 20:
                        lastPoint.y = reader.ReadReal();
                        continue;
                    case 30:
                        lastPoint.z = reader.ReadReal();
                        continue;
                    case 11:
                        dogleg.x = reader.ReadReal();
                        continue;
                    case 21:
                        dogleg.y = reader.ReadReal();
                        continue;
                    case 31:
                        dogleg.z = reader.ReadReal();
                        continue;
                    case 40:
                        doglegLength = reader.ReadReal();
                        continue;
                    default:
                        break;
                }
                reader.SkipValue();
                continue;
            case Block::kLine:
                if (code == 305) {
                    block = Block::kLeader;
                } else if (code == 10 || code == 20 || code == 30) {
                    SetCoordinate(lines, code / 10 - 1, reader.ReadReal());
                    continue;
                }
                reader.SkipValue();
                continue;
        }
    }
    lines.AddArrowHeads(arrowSize);
    CadPathSet* leader = lines.Record(context.Arena(), context.header, kCadMultiLeader);
    if (!hasText || text.empty()) {
        return leader;
    }
    auto* label = context.state.drawing.arena.New<CadMText>();
    static_cast<CadGraphic&>(*label) = context.header;
    label->kind = kCadMultiLeaderText;
    label->insertion = {textAt.x, textAt.y};
    label->height = textHeight;
    label->rotation = textRotation;
    label->text = context.state.CopyText(text);
    label->attachment = attachment;
    leader->next = label;
    return leader;
}

}  // namespace draftsrc
