/*
 * Assembles CadDrawing records in the drawing's arena for tests, and wraps such a drawing in a
 * CadTable without reading a file. DrawingBuilder links each appended record onto the open block's
 * chain, or else onto the drawing's top-level entity list. InMemoryTable writes an empty file of
 * the given name, then gives the table a DrawingCache whose DXF and DGN readers both return the
 * prebuilt drawing.
 */
#include "plugins/draftsrc/tests/CadTestDrawing.h"

namespace draftsrc::test {

DrawingBuilder::DrawingBuilder(int32_t sourceKind, bool threeDimensional)
    : drawing_(std::make_unique<CadDrawing>()) {
    drawing_->sourceKind = sourceKind;
    drawing_->threeDimensional = threeDimensional;
    // Each drawing starts with layer "0", linetype CONTINUOUS and style STANDARD already in its
    // tables.
    drawing_->layers.push_back({"0", 0, 7, 0});
    drawing_->linetypes.push_back({"CONTINUOUS", 0});
    drawing_->textStyles.push_back({"STANDARD", 0});
}

void DrawingBuilder::Link(CadEntity* record) {
    // While a block is open, records go onto its chain and tail_ is left as it was, so top-level
    // entities carry on after EndBlock where they stopped.
    if (blockTail_ != nullptr) {
        blockTail_->next = record;
        blockTail_ = record;
        return;
    }
    if (tail_ == nullptr) {
        drawing_->firstEntity = record;
    } else {
        tail_->next = record;
    }
    tail_ = record;
}

int DrawingBuilder::BeginBlock(const char* name, int32_t flags, CadPoint3 base) {
    CadBlock* block = drawing_->arena.New<CadBlock>();
    block->kind = kCadBlock;
    block->name = drawing_->arena.CopyString(name);
    block->flags = flags;
    block->base = base;
    drawing_->blocks.push_back(block);
    blockTail_ = block;
    return drawing_->BlockCount() - 1;
}

void DrawingBuilder::EndBlock() {
    // The end record is appended while blockTail_ is still set, so it ends the block's chain;
    // clearing blockTail_ first would put it in the entity list.
    Append<CadEntity>(kCadEndBlock);
    blockTail_ = nullptr;
}

void DrawingBuilder::SetExtents(CadPoint3 minimum, CadPoint3 maximum) {
    drawing_->extentMin = minimum;
    drawing_->extentMax = maximum;
}

InMemoryTable::InMemoryTable(std::unique_ptr<CadDrawing> drawing, int32_t featureKind,
                             const std::string& name)
    : pending_(std::make_shared<std::unique_ptr<CadDrawing>>(std::move(drawing))) {
    folder_.Write(name, "");
    DrawingReaders readers;
    // Both readers capture the same pending_, so the first read moves the drawing out and any
    // later read gets an empty pointer.
    const auto hand = [pending = pending_](const std::string&, const CadReadOptions&) {
        return std::move(*pending);
    };
    readers.readDxf = hand;
    readers.readDgn = hand;
    cache_ = std::make_unique<DrawingCache>(readers);
    table_ =
        std::make_unique<CadTable>(nullptr, folder_.path().string(), name, featureKind, *cache_);
    table_->Open();
}

}  // namespace draftsrc::test
