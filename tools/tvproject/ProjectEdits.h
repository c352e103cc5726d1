// The commands that build and change a project. Each change is one
// transaction: it is made whole or not at all.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tractview::tvproject {

using ColumnSettings = std::vector<std::pair<std::string, std::string>>;  // column, text

// new: answers what was made.
std::string newProject(const std::filesystem::path& dir);

struct MapRequest {
    std::string name;
    std::string region;  // "Alaska", "Conus" or empty
    std::string html;
};
// add-map: the id the map got. The map of the default region is 1 and Alaska's 3,
// the ids start-up opens; other maps take the lowest free id past those.
long addMap(const std::filesystem::path& dir, const MapRequest& request);

struct ViewRequest {
    std::string map;  // name or id
    std::string name;
    std::string parent;  // name or id of a view of the map; empty for a top-level view
    std::string html;
    bool makeDefault = false;
};
// add-view: the id the view got. The map's first view becomes its default; a
// sub-view of the default view takes its place and starts with its parent's layers.
long addView(const std::filesystem::path& dir, const ViewRequest& request);

struct LayerRequest {
    std::string map;
    std::filesystem::path file;      // a server layer: the server's name of the layer
    std::string server;              // a server layer: its connection, never a password
    std::string features;            // a drawing: lines, areas, points or texts
    std::string name;                // empty: the file's stem
    std::vector<std::string> views;  // empty: every view of the map that lists layers
    std::string folder;              // below the data folder, for a file copied in
    std::string field;               // drawn by this field
    bool hidden = false;
    ColumnSettings columns;  // any LayerInfo column, applied last
};
struct LayerResult {
    long layerId = 0;
    std::string drawing;
    std::string storedPath;  // ShapePath \ ShapeFile
};
// add-layer: a shapefile, an image (with its world file) or a drawing, copied
// into the data folder unless it lies there already, or a layer of a server.
LayerResult addLayer(const std::filesystem::path& dir, const LayerRequest& request);

struct SetRequest {
    std::string map, view, layer;  // which row: a map, a view, a layer, or a view's layer
    ColumnSettings columns;
};
// set: changes columns of one row; a key change follows into the rows that use it.
// Setting a column of a view's layer (Visible) adds the layer to the view when needed.
void setColumns(const std::filesystem::path& dir, const SetRequest& request);

}  // namespace tractview::tvproject
