#pragma once

#include <cstdint>
#include <vector>

#include "plugins/draftsrc/model/CadDrawing.h"

// Which walked records become features of a table, and the closure tests
// that decide what counts as an area.

namespace draftsrc {

// First and last points closer than this count as one point.
constexpr double kCadClosureTolerance = 0.00001;

// A polyline (flat or 3D) or lightweight polyline that outlines an area:
// closed by its flag, or with enough vertices whose first and last meet.
bool PolylineEnclosesArea(const CadEntity* polyline);
// Multilines (37, 38) and line strings (40, 41) in a table of the kind.
bool MultilineQualifies(int32_t featureKind, const CadEntity* multiline);
bool LineStringQualifies(int32_t featureKind, const CadEntity* lineString);
bool ComplexQualifies(int32_t featureKind, const CadEntity* complex);

// Nesting of cells and blocks deeper than this is not followed.
constexpr int kCadMaxNesting = 32;

// Decides, for one table load, which walked records are features. Blocks
// are judged once per load; the judgement lives here, not in the process.
class CadFeatureRules {
  public:
    CadFeatureRules(const CadDrawing& drawing, int32_t featureKind);

    // Whether the walked top-level record becomes a feature.
    bool BecomesFeature(const CadEntity* record);
    // Whether the insert's block gives the insert something to show.
    bool InsertQualifies(const CadInsert& insert, bool nested, int depth = 0);

  private:
    bool Walks(int32_t kind) const;
    bool CellQualifies(const CadCell& cell, int depth);
    // The block's content, judged once.
    bool BlockContentQualifies(int block, int depth);

    const CadDrawing& drawing_;
    int32_t featureKind_;
    bool dgn_;
    std::vector<bool> judged_;
    std::vector<bool> qualifies_;
};

}  // namespace draftsrc
