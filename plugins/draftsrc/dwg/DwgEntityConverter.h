#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "plugins/draftsrc/dwg/DwgObject.h"
#include "plugins/draftsrc/dwg/DwgWholeEntities.h"
#include "plugins/draftsrc/model/CadDrawing.h"

namespace draftsrc {

// The drawing's tables as the entities refer to them: handles to indices.
struct DwgTableIndex {
    std::unordered_map<uint64_t, int> layers;
    std::unordered_map<uint64_t, int> linetypes;
    std::unordered_map<uint64_t, int> styles;
    std::unordered_map<uint64_t, int> blocks;  // block header handles
    int byBlockLinetype = -1;
    int continuousLinetype = -1;
};

// What an entity owns and where its chain goes on: the records that follow
// it (vertices, attributes) and its end of sequence, and its next entity.
struct DwgEntityLinks {
    DwgEntityCommon common;
    uint64_t firstOwned = 0;
    uint64_t lastOwned = 0;
    std::vector<uint64_t> owned;  // from R2004
    uint64_t sequenceEnd = 0;
    bool ownsSequence = false;
};

// Converts one entity object into its drawing-model record, or null for the
// kinds the model has no record for. `flat` is the drawing's flat decision;
// a drawing read whole (its readWhole set) also takes the kinds only that
// reading takes, tracing their curves within `curvePoints`.
class DwgEntityConverter {
  public:
    DwgEntityConverter(CadDrawing& drawing, const DwgTableIndex& tables,
                       const std::unordered_map<int32_t, std::string>& classes, bool flat,
                       CadCurveBudget& curvePoints)
        : drawing_(drawing),
          tables_(tables),
          classes_(classes),
          flat_(flat),
          whole_{drawing, curvePoints, tables.blocks} {}

    // The object must be open and be an entity; its common data is read
    // here. `polylineElevation` is the z of the 2D polyline a vertex
    // belongs to.
    CadEntity* Convert(DwgObject& object, DwgEntityLinks& links);

    // Whether an object type is an entity this converter reads.
    bool IsEntityType(int32_t type) const;

  private:
    template <class T>
    T* NewRecord(int32_t kind, const CadGraphic& header);
    template <class T>
    T* NewBareRecord(int32_t kind);
    CadGraphic Header(const DwgObject& object, const DwgEntityCommon& common) const;
    int32_t TypeOf(int32_t type) const;

    CadEntity* Line(DwgObject& o, const CadGraphic& h);
    CadEntity* Point(DwgObject& o, CadGraphic h);
    CadEntity* Circle(DwgObject& o, CadGraphic h, bool arc);
    CadEntity* Ellipse(DwgObject& o, CadGraphic h);
    CadEntity* Text(DwgObject& o, CadGraphic h, bool attribute);
    CadEntity* Insert(DwgObject& o, CadGraphic h, bool multiple, DwgEntityLinks& links);
    CadEntity* Vertex(DwgObject& o, bool twoD);
    CadEntity* Face(DwgObject& o);
    CadEntity* Polyline(DwgObject& o, CadGraphic h, int32_t type, DwgEntityLinks& links);
    CadEntity* Face3D(DwgObject& o, CadGraphic h);
    CadEntity* Corners(DwgObject& o, CadGraphic h, int32_t flatKind);
    CadEntity* Shape(DwgObject& o, CadGraphic h);
    CadEntity* MText(DwgObject& o, CadGraphic h);
    CadEntity* MLine(DwgObject& o, CadGraphic h);
    CadEntity* LwPolyline(DwgObject& o, CadGraphic h);
    void ReadOwned(DwgObject& o, int32_t ownedCount, bool hasSequence, DwgEntityLinks& links);

    CadDrawing& drawing_;
    const DwgTableIndex& tables_;
    const std::unordered_map<int32_t, std::string>& classes_;
    bool flat_;
    DwgWholeContext whole_;
};

}  // namespace draftsrc
