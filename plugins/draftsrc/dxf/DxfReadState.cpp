#include "plugins/draftsrc/dxf/DxfReadState.h"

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

}  // namespace draftsrc
