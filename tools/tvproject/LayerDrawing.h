// The drawing a new layer gets when its user names none: chosen from the data.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/gisfiles/LayerFiles.h"
#include "tools/tvproject/SqliteStore.h"

namespace tractview::tvproject {

// A text field with at most this many values gets a value map with a palette.
inline constexpr std::size_t kMaxPaletteValues = 12;
inline constexpr int kDefaultBreaks = 5;

// The rows of a value map's look-up table: value, colour, style.
struct LookupTable {
    std::string name;
    std::string field;
    struct Entry {
        std::string value;
        std::int64_t color;
        int style;
    };
    std::vector<Entry> entries;
};

// What a layer's values say: a shapefile's read through OGR, a plug-in table's through
// the map's data connection.
struct LayerValues {
    // The distinct values of a field as text, in first-seen order; stops once there are
    // more than `limit`.
    std::function<std::vector<std::string>(const std::string& field, std::size_t limit)> distinct;
    // How many records hold a value of the field that an earlier record already held
    // (null counts as a value).
    std::function<long long(const std::string& field)> repeats;
};

LayerValues shapefileValues(const std::filesystem::path& shp);

struct LayerDrawing {
    std::map<std::string, SqlValue> columns;  // LayerInfo columns by name
    std::optional<LookupTable> lookup;
    std::string description;  // "single symbol", "value map of KIND", ...
};

// An image layer: SymbolType 4.
LayerDrawing imageDrawing();

// A layer of features (`label` names it in messages) drawn by `field` when not
// empty: a value map with a readable palette for a text field of few distinct
// values, class breaks for a numeric field, a single symbol otherwise.
// `layerIndex` varies the single symbol's colour from layer to layer. Throws
// ProjectError when the field is not in the table.
LayerDrawing vectorDrawing(const std::string& label, const gisfiles::VectorSource& source,
                           const LayerValues& values, const std::string& field,
                           const std::string& lookupName, int layerIndex);

// The key, label and identify settings a layer's table suggests: the first
// field whose values are all different is the identifier, a NAME-like text
// field the label.
std::map<std::string, SqlValue> identifyColumns(const gisfiles::VectorSource& source,
                                                const LayerValues& values);

// The palette of value maps, distinct at a glance and readable on white.
const std::vector<std::int64_t>& valuePalette();

}  // namespace tractview::tvproject
