#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "plugins/draftsrc/model/CadEntity.h"
#include "plugins/draftsrc/model/DrawingArena.h"

namespace draftsrc {

struct CadLayer {
    const char* name = "";
    int32_t flags = 0;
    int32_t colour = 7;
    int32_t linetype = 0;
};

struct CadLinetype {
    const char* name = "";
    int32_t flags = 0;
};

struct CadTextStyle {
    const char* name = "";
    int32_t flags = 0;
};

enum CadSourceKind : int32_t {
    kCadSourceByContent = 0,  // a file the CAD reading library opened by its content
    kCadSourceDwg = 1,
    kCadSourceDxf = 2,
    kCadSourceDgn = 3,
};

// How a drawing is read.
struct CadReadOptions {
    // Besides what the default reading takes: hatches, splines, dimensions,
    // leaders, multileaders, every element line of multilines, and inserts of
    // anonymous blocks at the top level; in DGN designs B-spline curves and
    // the edges of B-spline surfaces. Complex chains and shapes are drawn
    // joined.
    bool whole = false;
};

// Which entity kinds a traversal shows.
using CadEntityFilter = std::function<bool(int32_t kind)>;

// One loaded drawing: its tables and entity lists. A reader builds it; after
// that only the cursor and the filter change. Everything it refers to lives
// in its arena and goes with it.
class CadDrawing {
  public:
    CadDrawing() = default;
    CadDrawing(const CadDrawing&) = delete;
    CadDrawing& operator=(const CadDrawing&) = delete;

    // Filled by the readers.
    CadPoint3 extentMax;
    CadPoint3 extentMin;
    CadEntity* firstEntity = nullptr;
    std::vector<CadBlock*> blocks;
    std::vector<CadLayer> layers;
    std::vector<CadLinetype> linetypes;
    std::vector<CadTextStyle> textStyles;
    const unsigned char* colourTable = nullptr;  // 256 red, green, blue triplets, or none
    int32_t sourceKind = kCadSourceByContent;
    bool threeDimensional = false;
    // Read whole: the kinds and anonymous inserts the default reading leaves out.
    bool readWhole = false;
    DrawingArena arena;

    // Traversal.
    void Rewind() { cursor_ = firstEntity; }
    // The next record the filter shows, or null at the end of the list.
    const CadEntity* NextEntity();
    void SetCursor(const CadEntity* record) { cursor_ = record; }
    // Cursor := the record's next, which is returned.
    const CadEntity* AdvanceFrom(const CadEntity* record);
    void SetFilter(CadEntityFilter filter) { filter_ = std::move(filter); }
    void ClearFilter() { filter_ = nullptr; }
    // Cursor := the block record; false (cursor at none) outside the block list.
    bool PositionAtBlock(int index);

    int BlockCount() const { return static_cast<int>(blocks.size()); }
    int LayerCount() const { return static_cast<int>(layers.size()); }
    const CadBlock* Block(int index) const;
    const CadLayer* Layer(int index) const;
    const CadLinetype* Linetype(int index) const;
    // For DGN drawings the index is a font number.
    const CadTextStyle* TextStyle(int index) const;

    // DGN tags: the attribute records that follow a record directly.
    int TagCount(const CadEntity* record) const;
    const CadAttribute* TagAt(const CadEntity* record, int index) const;

    void GetExtents(CadPoint3& minimum, CadPoint3& maximum) const;
    bool Is3D() const { return threeDimensional; }

  private:
    const CadEntity* cursor_ = nullptr;
    CadEntityFilter filter_;
};

// Frees the drawing and everything it owns.
void ReleaseDrawing(CadDrawing* drawing);

// The text style a DGN font number selects.
int DgnFontStyleIndex(int font);

}  // namespace draftsrc
