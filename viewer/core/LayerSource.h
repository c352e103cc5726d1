// Where a LayerInfo row's features come from: a folder below the data path (as always),
// a folder of drawings named with a feature-kind prefix, or a server named by its
// connection keywords.
#pragma once

#include <string>

namespace tractview::core {

// The data connection name for a row's ShapePath (null: `nullPath`).
//   "layers\roads"                     -> dataPath + "layers\roads"
//   "[CADLine]drawings"                -> "[CADLine]" + dataPath + "drawings"
//   "[CADArea]/srv/cad" (absolute)     -> "[CADArea]/srv/cad"
//   "Kova80:host=... dbname=... user=" -> as it is (a server is not below the data path)
std::string layerSource(const std::string& dataPath, const std::string& shapePath);

// True when the name is a drawing folder or a server rather than a folder of shapefiles.
bool isDataSourceName(const std::string& source);

}  // namespace tractview::core
