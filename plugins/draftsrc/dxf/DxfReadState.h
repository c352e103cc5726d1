#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugins/draftsrc/dxf/DxfGroupReader.h"
#include "plugins/draftsrc/dxf/DxfNameIndex.h"
#include "plugins/draftsrc/model/CadCodePage.h"
#include "plugins/draftsrc/model/CadCurveBudget.h"
#include "plugins/draftsrc/model/CadDrawing.h"

namespace draftsrc {

// Dimension style values as a file gives them: sizes before the overall
// scale (DIMSCALE, 0 meaning 1).
struct DxfDimensionStyle {
    CadDimensionStyle sizes;
    double scale = 1;
    double textGap = 0.09;   // between a text and the line it stands on
    bool textAbove = false;  // texts stand above the dimension or leader line

    // Takes the value of a DIMSTYLE entry group (40 scale, 41 arrow size,
    // 42 extension line offset, 44 extension past the dimension line, 77
    // text placement, 140 text height, 147 text gap, 271 decimals); false
    // for other codes, nothing read.
    bool ReadGroup(int16_t code, DxfGroupReader& groups);
    // The sizes multiplied by the scale.
    CadDimensionStyle Scaled() const;
    double Scale() const;
};

// The DIMSTYLE group code a header variable ($DIMASZ ...) sets, or 0.
int16_t DimensionStyleCodeOfVariable(std::string_view variable);

// Everything one read of one file keeps: the group reader, the drawing being
// filled and the look-ups into its tables. Nothing is shared between reads.
class DxfReadState {
  public:
    DxfReadState(DxfGroupReader& groups, CadDrawing& drawing)
        : groups(groups),
          drawing(drawing),
          vertexRoom(groups.RemainingBytes() / 8 + 1),
          curvePoints(groups.RemainingBytes()) {}

    // Layer index of a name; an unknown name is added as a new layer.
    int LayerIndex(std::string_view name);
    void AddLayer(std::string_view name, int32_t flags, int32_t colour, int32_t linetype);
    // Index among the linetypes read so far, 0 when not found.
    int LinetypeIndex(std::string_view name) const;
    void AddLinetype(std::string_view name, int32_t flags);
    // Index among the text styles read so far, -1 when not found.
    int TextStyleIndex(std::string_view name) const { return styleIndex_.Find(name); }
    void AddTextStyle(std::string_view name, int32_t flags);
    // Index among the blocks read so far, -1 when not found.
    int BlockIndex(std::string_view name) const { return blockIndex_.Find(name); }
    CadBlock* AddBlock(std::string_view name);

    // An insert naming a block not read yet; when no block has the name by
    // the end of the file, the insert takes `whenMissing`.
    void AddPendingInsert(CadInsert* insert, std::string_view name, int32_t whenMissing = 0) {
        pendingInserts_.push_back({insert, std::string(name), whenMissing});
    }
    void ResolvePendingInserts();

    // The style a dimension or leader names; the header's for a name the
    // DIMSTYLE table lacks.
    const DxfDimensionStyle& DimensionStyle(std::string_view name) const;

    // A copy in the drawing's arena of text from the file, as UTF-8.
    const char* CopyText(std::string_view text) {
        return drawing.arena.CopyString(CadTextToUtf8(text, codePage));
    }

    DxfGroupReader& groups;
    CadDrawing& drawing;
    bool flat = true;
    // The code page the file's texts are in; names are looked up as read.
    int codePage = kCadCodePageDefault;
    // Vertices the counts read from the file may still set aside: never more
    // in all than the whole file could hold (a vertex takes at least 10 bytes
    // of it), so that many lists each claiming the rest of the file cannot
    // multiply the file's size in memory.
    uint64_t vertexRoom;
    // Points that tracing curves (splines, hatch arcs) may still add.
    CadCurveBudget curvePoints;
    // The header's dimension variables, which the DIMSTYLE entries start from.
    DxfDimensionStyle headerDimensionStyle;
    std::map<std::string, DxfDimensionStyle, std::less<>> dimensionStyles;

  private:
    DxfNameIndex layerIndex_;
    std::string lastLayerName_;
    int lastLayerIndex_ = -1;
    DxfNameIndex linetypeIndex_;
    DxfNameIndex styleIndex_;
    DxfNameIndex blockIndex_;
    struct PendingInsert {
        CadInsert* insert;
        std::string name;
        int32_t whenMissing;
    };
    std::vector<PendingInsert> pendingInserts_;
};

}  // namespace draftsrc
