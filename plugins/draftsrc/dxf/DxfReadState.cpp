#include "plugins/draftsrc/dxf/DxfReadState.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace draftsrc {

namespace {
// Entities keep layer and linetype indexes in 16 bits; names beyond that
// many entries cannot be told apart and fall back to entry 0.
constexpr std::size_t kMaxIndexedEntries = std::numeric_limits<int16_t>::max();
}  // namespace

int DxfReadState::LayerIndex(std::string_view name) {
    if (lastLayerIndex_ >= 0 && name == lastLayerName_) {  // runs of entities share a layer
        return lastLayerIndex_;
    }
    const int index = layerIndex_.Find(name);
    if (index >= 0) {
        lastLayerName_ = name;
        lastLayerIndex_ = index;
        return index;
    }
    if (drawing.layers.size() >= kMaxIndexedEntries) {
        return 0;
    }
    AddLayer(name, 0, 7, 0);
    return static_cast<int>(drawing.layers.size() - 1);
}

void DxfReadState::AddLayer(std::string_view name, int32_t flags, int32_t colour,
                            int32_t linetype) {
    if (drawing.layers.size() >= kMaxIndexedEntries) {
        return;
    }
    layerIndex_.Add(name, static_cast<int>(drawing.layers.size()));
    drawing.layers.push_back({CopyText(name), flags, colour, linetype});
}

int DxfReadState::LinetypeIndex(std::string_view name) const {
    const int index = linetypeIndex_.Find(name);
    return index >= 0 ? index : 0;
}

void DxfReadState::AddLinetype(std::string_view name, int32_t flags) {
    if (drawing.linetypes.size() >= kMaxIndexedEntries) {
        return;
    }
    linetypeIndex_.Add(name, static_cast<int>(drawing.linetypes.size()));
    drawing.linetypes.push_back({CopyText(name), flags});
}

void DxfReadState::AddTextStyle(std::string_view name, int32_t flags) {
    styleIndex_.Add(name, static_cast<int>(drawing.textStyles.size()));
    drawing.textStyles.push_back({CopyText(name), flags});
}

CadBlock* DxfReadState::AddBlock(std::string_view name) {
    auto* block = drawing.arena.New<CadBlock>();
    block->kind = kCadBlock;
    block->name = CopyText(name);
    blockIndex_.Add(name, static_cast<int>(drawing.blocks.size()));
    drawing.blocks.push_back(block);
    return block;
}

// An insert of a block that nothing defines ends on block 0.
void DxfReadState::ResolvePendingInserts() {
    for (const PendingInsert& pending : pendingInserts_) {
        const int index = blockIndex_.Find(pending.name);
        pending.insert->block = index >= 0 ? index : pending.whenMissing;
    }
    pendingInserts_.clear();
}

bool DxfDimensionStyle::ReadGroup(int16_t code, DxfGroupReader& groups) {
    switch (code) {
        case 40:
            scale = groups.ReadReal();
            return true;
        case 41:
            sizes.arrowSize = groups.ReadReal();
            return true;
        case 42:
            sizes.extensionOffset = groups.ReadReal();
            return true;
        case 44:
            sizes.extensionBeyond = groups.ReadReal();
            return true;
        case 77:
            textAbove = groups.ReadInt16() != 0;
            return true;
        case 140:
            sizes.textHeight = groups.ReadReal();
            return true;
        case 147:
            textGap = groups.ReadReal();
            return true;
        case 271:
            sizes.decimals = groups.ReadInt16();
            return true;
        default:
            return false;
    }
}

double DxfDimensionStyle::Scale() const {
    return scale > 0 && std::isfinite(scale) ? scale : 1;
}

CadDimensionStyle DxfDimensionStyle::Scaled() const {
    const double k = Scale();
    CadDimensionStyle scaled = sizes;
    scaled.arrowSize *= k;
    scaled.extensionOffset *= k;
    scaled.extensionBeyond *= k;
    scaled.textHeight *= k;
    return scaled;
}

int16_t DimensionStyleCodeOfVariable(std::string_view variable) {
    static constexpr std::pair<std::string_view, int16_t> kVariables[] = {
        {"$DIMSCALE", 40}, {"$DIMASZ", 41},  {"$DIMEXO", 42},  {"$DIMEXE", 44},
        {"$DIMTAD", 77},   {"$DIMTXT", 140}, {"$DIMGAP", 147}, {"$DIMDEC", 271},
    };
    for (const auto& [name, code] : kVariables) {
        if (name == variable) {
            return code;
        }
    }
    return 0;
}

const DxfDimensionStyle& DxfReadState::DimensionStyle(std::string_view name) const {
    const auto found = dimensionStyles.find(name);
    return found != dimensionStyles.end() ? found->second : headerDimensionStyle;
}

}  // namespace draftsrc
