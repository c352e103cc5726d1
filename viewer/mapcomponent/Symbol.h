#pragma once

#include <QFont>

#include "viewer/mapcomponent/Color.h"

namespace mapcomponent {

enum SymbolKind : int { MarkerSymbol = 0, LineSymbol = 1, FillSymbol = 2 };

// Marker styles: 0 circle, 1 square, 2 triangle, 3 cross, 4 character of `font`.
// Line styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot.
// Fill styles: 0 solid, 1 transparent, 2 horizontal, 3 vertical, 4 upward diagonal,
// 5 downward diagonal, 6 cross, 7 diagonal cross, 8 light grey, 9 grey, 10 dark grey.
// Sizes are screen pixels (marker size, line width); font sizes are points. A size of 0
// gives none: a renderer's symbol then takes its layer symbol's size, and a symbol without
// any size draws markers kDefaultMarkerSize pixels wide and lines one pixel wide.
inline constexpr double kDefaultMarkerSize = 7;

struct Symbol {
    int SymbolType = FillSymbol;
    Color color = rgbColor(128, 128, 128);
    double size = 1;
    int style = 0;
    Color outlineColor = 0;
    bool outline = true;
    double rotation = 0;  // degrees, counter-clockwise
    QFont font;
    int characterIndex = 0;
};

// The size a renderer's symbol draws with on a layer whose own symbol is layerSymbol.
inline double sizeOnLayer(const Symbol& symbol, const Symbol& layerSymbol) {
    return symbol.size > 0 ? symbol.size : layerSymbol.size > 0 ? layerSymbol.size : 0;
}

struct TextSymbol {
    QFont font;
    Color color = 0;
};

}  // namespace mapcomponent
