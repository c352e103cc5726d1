// Layers the user adds to the current map for this session (File > Add Layer...) and
// takes away again. Nothing of this reaches the project database.
#pragma once

#include <string>

namespace tractview::core {

class frmMain;

struct NewLayer {
    enum class Kind { Shapefile, Image, Drawing, Server };
    Kind kind = Kind::Shapefile;
    // Shapefile, image (its world file beside it) or drawing: the file.
    std::string file;
    // Drawing: which entities become features: "[CADLine]", "[CADArea]", "[CADPoint]" or
    // "[CADText]".
    std::string drawingKind = "[CADLine]";
    // Drawing: whether drawings are read whole (hatches, splines, dimensions, leaders, the
    // contents of anonymous blocks), the drawing data source's own option.
    bool readWhole = false;
    // Server: the connection (never a password) and the layer name.
    std::string host, port, database, user, layer;
};

// The data-source name of a server connection, as a LayerInfo row would name it.
std::string serverSourceName(const NewLayer& layer);

// The drawing data source's option to read drawings whole, and setting it (the user's
// registry) for drawings opened from now on; false when it cannot be written.
bool drawingsReadWhole();
bool setDrawingsReadWhole(bool whole);

// Adds the layer on top of the main map with a default symbol and a record of its own,
// and redraws. Answers the new layer's name; empty, with a text for the user in `error`,
// when the data cannot be reached.
std::string addLayer(frmMain& main, const NewLayer& layer, std::string& error);

// Takes an added layer away; false when no added layer has that name (a layer of the
// project stays).
bool removeAddedLayer(frmMain& main, const std::string& name);

}  // namespace tractview::core
