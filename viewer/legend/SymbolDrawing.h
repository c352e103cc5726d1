// Draws a map symbol into a symbol box so that it looks like the layer or class on the map.
#pragma once

#include "viewer/mapcomponent/Symbol.h"

namespace legend {

class SymbolBox;

// Geometry is reckoned in twips over the box's size in twips. No symbol (an image layer)
// draws a magenta box with a border.
void drawSymbol(SymbolBox& box, const mapcomponent::Symbol* symbol);

}  // namespace legend
