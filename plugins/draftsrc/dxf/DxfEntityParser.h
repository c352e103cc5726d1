#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/draftsrc/dxf/DxfReadState.h"

namespace draftsrc {

// Parses one entity, from the group after its name up to and including the
// next code 0, into a record of the drawing model.
class DxfEntityParser {
  public:
    explicit DxfEntityParser(DxfReadState& state) : state_(state) {}

    // The record, or null for a name this reader does not know; then nothing
    // has been read.
    CadEntity* Parse(std::string_view name);

    // Reads a group every entity with the common header may carry (handle,
    // linetype, layer, elevation 38, thickness, colour, extended data) into
    // the header; false, with nothing read, for any other code.
    bool ReadCommonGroup(int16_t code, CadGraphic& header);

    enum class Name {
        kPoint,
        kLine,
        kArc,
        kEllipse,
        kCircle,
        kTrace,
        kSolid,
        kBlock,
        kEndBlock,
        kInsert,
        kAttrib,
        kPolyline,
        kVertex,
        kSeqEnd,
        kLwPolyline,
        k3DFace,
        kText,
        kShape,
        kMLine,
        kMText,
        kUnknown
    };

  private:
    // Values of the groups an entity may carry once; cleared for each entity.
    struct Groups {
        double x[4], y[4], z[4];  // 10-13, 20-23, 30-33
        double real[6];           // 40-45
        double angle50, angle51;
        CadPoint3 normal;
        int16_t int66;
        int16_t int70[6];  // 70-75
        uint64_t given;
    };
    // The vertex arrays of LWPOLYLINE and MLINE, filled group by group.
    struct VertexList {
        bool countSeen = false;
        int32_t count = 0;
        CadBulgeVertex* bulged = nullptr;
        CadPoint2* flat = nullptr;
        CadPoint3* spatial = nullptr;
        int64_t nextX = 0, nextY = 0, nextZ = 0, lastX = -1;
        bool widthSeen = false;
        double width = 0;
    };

    void ReadGroups(Name name, CadGraphic* header, VertexList& vertices);
    bool ReadLwPolylineGroup(int16_t code, VertexList& vertices);
    bool ReadMLineGroup(int16_t code, CadGraphic& header, VertexList& vertices);
    bool ReadKnownGroup(int16_t code);
    int32_t BoundedCount(int64_t count);
    bool Has(int bit) const { return (groups_.given >> bit) & 1u; }

    CadEntity* Build(Name name, const CadGraphic& header, const VertexList& vertices);
    CadEntity* BuildEllipse(const CadGraphic& header);
    CadEntity* BuildCorners(Name name, const CadGraphic& header);
    CadEntity* BuildText(const CadGraphic& header);
    CadEntity* BuildAttribute(const CadGraphic& header);
    CadEntity* BuildMText(const CadGraphic& header);
    CadEntity* BuildInsert(const CadGraphic& header);
    CadEntity* BuildVertex();
    CadEntity* BuildBlock();

    template <class T>
    T* NewRecord(int32_t kind, const CadGraphic& header);
    template <class T>
    T* NewBareRecord(int32_t kind);

    DxfReadState& state_;
    Groups groups_{};
    std::string text1_, text2_, text7_;  // groups 1, 2 and 7
};

}  // namespace draftsrc
