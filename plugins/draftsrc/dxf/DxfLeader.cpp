#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/draftsrc/dxf/DxfWholeEntities.h"

// LEADER and MULTILEADER: their lines, and an arrow head at the start of
// each line drawn as a closed triangle (length the arrow size, width a
// third of it, as the default closed arrow). A multileader's text becomes a
// text record of its own that follows the lines in the entity list.

namespace draftsrc {

namespace {

// Vertices of one leader beyond this are dropped; no drawing has more.
constexpr std::size_t kMaxLeaderVertices = std::size_t{1} << 16;
// The arrow size of a multileader that gives none.
constexpr double kDefaultArrowSize = 0.18;

class LeaderLines {
  public:
    void StartLine() {
        if (points_.size() < kMaxLeaderVertices) {
            starts_.push_back(static_cast<int32_t>(points_.size()));
        }
    }
    // x starts a vertex, y and z fill the last one.
    void Set(int axis, double value) {
        if (starts_.empty()) {
            return;
        }
        if (axis == 0) {
            if (points_.size() < kMaxLeaderVertices) {
                points_.push_back({value, 0, 0});
            }
        } else if (points_.size() > static_cast<std::size_t>(starts_.back())) {
            (axis == 1 ? points_.back().y : points_.back().z) = value;
        }
    }
    // The last line continued past its end by `length` in its own direction.
    void Extend(double length) {
        if (starts_.empty() || points_.size() < static_cast<std::size_t>(starts_.back()) + 2 ||
            !(length > 0) || !std::isfinite(length)) {
            return;
        }
        const CadPoint3 end = points_.back();
        const CadPoint3 before = points_[points_.size() - 2];
        const double run = std::hypot(end.x - before.x, end.y - before.y);
        if (run > 0) {
            Add({end.x + (end.x - before.x) / run * length,
                 end.y + (end.y - before.y) / run * length, end.z});
        }
    }
    void Add(const CadPoint3& p) {
        if (!starts_.empty() && points_.size() < kMaxLeaderVertices) {
            points_.push_back(p);
        }
    }
    // A closed triangle with its tip on each line's first vertex, pointing
    // away from the second.
    void AddArrowHeads(double size) {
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
    CadPathSet* Record(DxfFamilyContext& context, int32_t kind) {
        std::vector<CadPoint3> points = points_;
        std::vector<int32_t> starts = starts_;
        for (const Head& head : heads_) {
            starts.push_back(static_cast<int32_t>(points.size()));
            points.insert(points.end(), {head.tip, head.left, head.right, head.tip});
        }
        return NewPathSet(context, kind, points, starts);
    }

  private:
    struct Head {
        CadPoint3 tip, left, right;
    };
    std::vector<CadPoint3> points_;
    std::vector<int32_t> starts_;
    std::vector<Head> heads_;
};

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
    LeaderLines lines;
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
                lines.Set(code / 10 - 1, reader.ReadReal());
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
        lines.Extend(textWidth + style.textGap * overrides.Scale(style));
    }
    if (arrowHead) {
        lines.AddArrowHeads(overrides.ArrowSize(style));
    }
    return lines.Record(context, kCadLeader);
}

// The groups of a multileader nest in blocks opened and closed by strings:
// the context data (300 ... 301), its leaders (302 ... 303) and their lines
// (304 ... 305). Inside the context data but outside a leader, 304 is the
// text itself.
CadEntity* ReadDxfMultiLeader(DxfFamilyContext& context) {
    DxfGroupReader& reader = context.state.groups;
    LeaderLines lines;
    enum class Block { kEntity, kContext, kLeader, kLine } block = Block::kEntity;
    CadPoint3 lastPoint, dogleg;
    bool hasLastPoint = false;
    double doglegLength = 0;
    double arrowSize = kDefaultArrowSize;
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
                    lines.Set(code / 10 - 1, reader.ReadReal());
                    continue;
                }
                reader.SkipValue();
                continue;
        }
    }
    lines.AddArrowHeads(arrowSize);
    CadPathSet* leader = lines.Record(context, kCadMultiLeader);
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
