#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "plugins/draftsrc/dwg/DwgBitReader.h"
#include "plugins/draftsrc/dwg/DwgSections.h"

namespace draftsrc {

// Fixed object type numbers.
enum DwgObjectType : int32_t {
    kDwgText = 1,
    kDwgAttrib = 2,
    kDwgAttDef = 3,
    kDwgBlock = 4,
    kDwgEndBlock = 5,
    kDwgSeqEnd = 6,
    kDwgInsert = 7,
    kDwgMInsert = 8,
    kDwgVertex2D = 10,
    kDwgVertex3D = 11,
    kDwgVertexMesh = 12,
    kDwgVertexPFace = 13,
    kDwgVertexPFaceFace = 14,
    kDwgPolyline2D = 15,
    kDwgPolyline3D = 16,
    kDwgArc = 17,
    kDwgCircle = 18,
    kDwgLine = 19,
    kDwgDimensionOrdinate = 20,
    kDwgDimensionLinear = 21,
    kDwgDimensionAligned = 22,
    kDwgDimensionAngular3Point = 23,
    kDwgDimensionAngular2Line = 24,
    kDwgDimensionRadius = 25,
    kDwgDimensionDiameter = 26,
    kDwgPoint = 27,
    kDwg3DFace = 28,
    kDwgPolylinePFace = 29,
    kDwgPolylineMesh = 30,
    kDwgSolid = 31,
    kDwgTrace = 32,
    kDwgShape = 33,
    kDwgEllipse = 35,
    kDwgSpline = 36,
    kDwgMText = 44,
    kDwgLeader = 45,
    kDwgMLine = 47,
    kDwgBlockControl = 48,
    kDwgBlockHeader = 49,
    kDwgLayerControl = 50,
    kDwgLayer = 51,
    kDwgStyleControl = 52,
    kDwgStyle = 53,
    kDwgLinetypeControl = 56,
    kDwgLinetype = 57,
    kDwgLwPolyline = 77,
    kDwgHatch = 78,
    // Kinds only the classes section numbers, by a number of their own
    // above every object type.
    kDwgMultiLeader = 0x10000,
};

// The entity prefix every entity shares.
struct DwgEntityCommon {
    int entityMode = 0;  // 0 owned, 1 paper space, 2 model space
    bool noLinks = true;
    int16_t colour = 256;
    int linetypeFlags = 0;  // 0 by layer, 1 by block, 2 continuous, 3 by handle
    uint64_t owner = 0;
    uint64_t layer = 0;
    uint64_t linetype = 0;
    uint64_t previous = 0;
    uint64_t next = 0;
};

// One object opened for reading: its type and handle, a reader on its data,
// one on its texts (the data itself before R2007) and one on its handles,
// the common part already read.
class DwgObject {
  public:
    // Reads the frame of the object at `offset`; false when it does not fit.
    bool Open(const DwgSections& sections, uint64_t offset);
    // Reads the entity prefix and the common entity handles; the object
    // readers are then at the entity's own data and handles.
    bool ReadEntityCommon(DwgEntityCommon& common);
    // Reads the object prefix and its owner, reactor and dictionary handles.
    bool ReadObjectCommon();

    int32_t type = 0;
    uint64_t handle = 0;
    DwgBitReader data;
    DwgBitReader handles;
    // Where the object's texts are read from.
    DwgBitReader& Texts() { return separateTexts_ ? strings_ : data; }

    DwgRelease Release() const { return release_; }
    bool From(DwgRelease first) const {
        return static_cast<int>(release_) >= static_cast<int>(first);
    }
    // A reader on the object's extended data: for each application a size
    // (a bit short, 0 after the last), the application's handle and that
    // many bytes of data items.
    DwgBitReader ExtendedData() const;
    // A handle of the handle stream, resolved against this object's handle.
    uint64_t NextHandle() { return handles.Handle().Resolve(handle); }
    bool Failed() const { return data.Failed() || strings_.Failed() || handles.Failed(); }

  private:
    void SkipExtendedData();
    bool SplitHandleStreamBeforeR2000();
    bool ReadDictionaryPresence();
    void ReadOwnerReactorsDictionary(int32_t reactors, bool hasDictionary, bool ownerPresent,
                                     uint64_t& owner);

    DwgBitReader strings_;
    DwgRelease release_ = DwgRelease::R2000;
    uint64_t handleStart_ = 0;
    uint64_t extendedStart_ = 0;
    uint64_t extendedEnd_ = 0;
    bool separateTexts_ = false;
};

}  // namespace draftsrc
