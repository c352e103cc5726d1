#pragma once

#include <cstdint>

// The four kinds of feature a CAD table serves, and which entity kinds a
// table of each kind walks.

namespace draftsrc {

enum CadFeatureKind : int32_t {
    kCadPoints = 1,
    kCadLines = 2,
    kCadAreas = 3,
    kCadTexts = 4,
};

// 1 point, 3 line or 5 polygon.
int ShapeTypeOfFeatureKind(int32_t featureKind);

// Whether a table of the feature kind walks top-level records of the entity
// kind. Attributes (DGN tags) are walked only by text tables of DGN drawings.
bool WalksKind(int32_t featureKind, int32_t entityKind, bool dgnDrawing);

}  // namespace draftsrc
