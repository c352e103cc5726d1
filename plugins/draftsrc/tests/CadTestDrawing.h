#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/draftsrc/drawings/DrawingCache.h"
#include "plugins/draftsrc/model/CadDrawing.h"
#include "plugins/draftsrc/source/CadTable.h"
#include "plugins/draftsrc/tests/DxfFixture.h"

namespace draftsrc::test {

// Builds a drawing in memory, record by record, for the rules that are
// easier to show without a file (and for DGN drawings, whose reader lives
// elsewhere).
class DrawingBuilder {
  public:
    explicit DrawingBuilder(int32_t sourceKind = kCadSourceDxf, bool threeDimensional = false);

    // A record appended to the open block, or else to the entity list.
    template <class T>
    T& Append(int32_t kind) {
        T* record = drawing_->arena.New<T>();
        record->kind = kind;
        Link(record);
        return *record;
    }
    // A record appended to a cell's or complex's component chain.
    template <class T>
    T& AppendComponent(CadEntity*& first, int32_t kind) {
        T* record = drawing_->arena.New<T>();
        record->kind = kind;
        CadEntity** slot = &first;
        while (*slot != nullptr) {
            slot = &(*slot)->next;
        }
        *slot = record;
        return *record;
    }
    int BeginBlock(const char* name, int32_t flags = 0, CadPoint3 base = {});
    void EndBlock();
    void SetExtents(CadPoint3 minimum, CadPoint3 maximum);
    DrawingArena& Arena() { return drawing_->arena; }
    CadDrawing& Drawing() { return *drawing_; }
    std::unique_ptr<CadDrawing> Take() { return std::move(drawing_); }

  private:
    void Link(CadEntity* record);

    std::unique_ptr<CadDrawing> drawing_;
    CadEntity* tail_ = nullptr;
    CadEntity* blockTail_ = nullptr;
};

// A table of the kind on a drawing held in memory: the file (empty) is
// made in the folder so that the table finds it, and the table's own cache
// hands out the drawing instead of reading the file.
class InMemoryTable {
  public:
    InMemoryTable(std::unique_ptr<CadDrawing> drawing, int32_t featureKind,
                  const std::string& name = "drawing.dgn");
    CadTable& Table() { return *table_; }
    CadFeatureSet& Features() { return *table_->GetFeatureSet(); }

  private:
    TemporaryFolder folder_;
    std::shared_ptr<std::unique_ptr<CadDrawing>> pending_;
    std::unique_ptr<DrawingCache> cache_;
    std::unique_ptr<CadTable> table_;
};

}  // namespace draftsrc::test
