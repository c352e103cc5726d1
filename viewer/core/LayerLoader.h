// Turns the LayerInfo rows of a map into layers of the main map, each with the
// symbol or renderer its row prescribes, and records them as Themes.
#pragma once

#include <functional>
#include <string>

#include "viewer/core/LoadMessages.h"
#include "viewer/core/MapRecords.h"
#include "viewer/core/Theme.h"

namespace mapcomponent {
class FeatureLayer;
class LayerList;
}  // namespace mapcomponent

namespace tractview::projectdb {
class Database;
}

namespace tractview::core {

class RowReader;

struct LayerLoadOptions {
    bool profiling = false;
    std::string loadLogPath;  // as stored; written while profiling
    // Told before each layer is read: its name, its position from 0, and the row count.
    std::function<void(const std::string& layerName, int index, int count)> progress;
};

struct LayerLoadResult {
    bool complete = false;  // every layer was loaded
    // Errors and warnings for the caller to show, in order. After an error loading
    // stopped at that layer; a warning (a layer drawn in its own coordinates, an
    // empty table) let it go on.
    LoadMessages messages;
};

// Loads every layer used by any view of `map`, once each, in ascending DisplayOrder,
// and sets the map's System. Layers added before a failing one stay in `layers` and
// `themes`. Shows nothing: the messages are returned.
LayerLoadResult LoadMapLayers(projectdb::Database& db, cMapInfo& map,
                              mapcomponent::LayerList& layers, const std::string& dataPath,
                              ThemeCollection& themes, const LayerLoadOptions& options = {});

// The drawings a row can ask for. Each throws AppError on bad values.
void SetSingleSymbol(mapcomponent::FeatureLayer& layer, const RowReader& row);
void SetLabelRenderer(mapcomponent::FeatureLayer& layer, const std::string& field, long color,
                      bool bold, double size);
void SetClassBreaks(mapcomponent::FeatureLayer& layer, const std::string& field, long count);
void SetValueMap(mapcomponent::FeatureLayer& layer, const std::string& field,
                 projectdb::Database& db, const std::string& lookupTable, double size, int style);

// The data set name of a ShapeFile value: "roads.shp" gives "roads"; other names stay whole.
std::string dataSetName(const std::string& shapeFile, bool isImage);

// The renderer symbol type of a layer's shape type: points 0, lines 1, polygons 2.
int symbolTypeOf(int shapeType);

}  // namespace tractview::core
