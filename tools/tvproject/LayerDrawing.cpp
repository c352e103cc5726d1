/*
 * Picks the LayerInfo column values for a new layer's drawing from its shape kind and the values
 * of one field, and suggests identify and label columns. vectorDrawing starts from a single symbol
 * coloured by layer position. For a named field it then switches to class breaks for a numeric
 * field, or to a value map with its own look-up table for a text field with few enough distinct
 * values. Value-map colours come from valuePalette by position, so the palette must hold at least
 * kMaxPaletteValues colours. LayerValues reaches the data only through its two callbacks.
 */
#include "tools/tvproject/LayerDrawing.h"

#include <cctype>

#include "tools/tvproject/ProjectError.h"
#include "tools/tvproject/ProjectSchema.h"

namespace tractview::tvproject {

using namespace gisfiles;

namespace {

// Upper-cases each byte. The unsigned char cast keeps bytes above 127 from reaching std::toupper
// as negative values, which it does not accept.
std::string upper(std::string text) {
    for (char& c : text) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

int symbolTypeOf(ShapeKind shape) {
    switch (shape) {
        case ShapeKind::Point:
            return 0;
        case ShapeKind::Line:
            return 1;
        default:
            return 2;
    }
}

// The colour cycles through the palette by layer position: with 12 colours, layer 13 gets index 1,
// the same colour as layer 1. Points get size 5 and lines width 1; the other shapes set no
// SymbolSize.
std::map<std::string, SqlValue> singleSymbol(ShapeKind shape, int layerIndex) {
    const auto& palette = valuePalette();
    const std::int64_t color = palette[std::size_t(layerIndex) % palette.size()];
    switch (shape) {
        case ShapeKind::Point:
            return {{"SymbolType", std::int64_t(0)},
                    {"Symbolcolor", color},
                    {"SymbolSize", 5.0},
                    {"SymbolStyle", std::int64_t(0)}};
        case ShapeKind::Line:
            return {{"SymbolType", std::int64_t(1)},
                    {"Symbolcolor", color},
                    {"SymbolSize", 1.0},
                    {"SymbolStyle", std::int64_t(0)}};
        default:
            // A transparent fill keeps the layers below in sight; the outline shows the shapes.
            return {{"SymbolType", std::int64_t(2)},
                    {"Symbolcolor", color},
                    {"SymbolStyle", std::int64_t(1)},
                    {"OutlineColor", color}};
    }
}

}  // namespace

// A function-local static, built once on first call and shared by reference. It holds 12 colours,
// exactly kMaxPaletteValues, and vectorDrawing's value-map loop indexes it by value position.
const std::vector<std::int64_t>& valuePalette() {
    static const std::vector<std::int64_t> palette = {
        rgb(31, 119, 180),  rgb(255, 127, 14), rgb(44, 160, 44),   rgb(214, 39, 40),
        rgb(148, 103, 189), rgb(140, 86, 75),  rgb(227, 119, 194), rgb(127, 127, 127),
        rgb(188, 189, 34),  rgb(23, 190, 207), rgb(0, 0, 128),     rgb(128, 128, 0)};
    return palette;
}

// Both callbacks capture the path by value, so the returned LayerValues stays usable after the
// caller's path is gone.
LayerValues shapefileValues(const std::filesystem::path& shp) {
    return {[shp](const std::string& field, std::size_t limit) {
                return distinctValues(shp, field, limit);
            },
            [shp](const std::string& field) { return repeatedValues(shp, field); }};
}

LayerDrawing imageDrawing() {
    LayerDrawing drawing;
    drawing.columns = {{"SymbolType", std::int64_t(4)}};
    drawing.description = "image";
    return drawing;
}

LayerDrawing vectorDrawing(const std::string& label, const VectorSource& source,
                           const LayerValues& values, const std::string& field,
                           const std::string& lookupName, int layerIndex) {
    // The cases are tried in order. No field keeps the single symbol; a numeric field gets class
    // breaks; a text field gets a value map if it has at most kMaxPaletteValues distinct values. A
    // field of any other kind keeps the single symbol with no note in the description.
    LayerDrawing drawing;
    drawing.columns = singleSymbol(source.shape, layerIndex);
    drawing.description = "single symbol";
    if (field.empty()) {
        return drawing;
    }
    const auto found = findField(source, field);
    if (!found) {
        throw ProjectError(label + ": no field " + field);
    }
    if (found->kind == FieldKind::Integer || found->kind == FieldKind::Real) {
        drawing.columns["ClassBreakRendered"] = std::int64_t(1);
        drawing.columns["RenderFieldName"] = found->name;
        drawing.columns["NumBreaks"] = std::int64_t(kDefaultBreaks);
        drawing.description = "class breaks of " + found->name;
        return drawing;
    }
    if (found->kind != FieldKind::Text) {
        return drawing;
    }
    const auto distinct = values.distinct(found->name, kMaxPaletteValues);
    // distinct stops once it passes the limit, so a field with 13 or more values returns 13. Any
    // size above 12 means too many to colour.
    if (distinct.size() > kMaxPaletteValues) {
        drawing.description = "single symbol (" + found->name + " has more than " +
                              std::to_string(kMaxPaletteValues) + " values)";
        return drawing;
    }
    // Each distinct value gets the palette colour at its position and style 0. Because distinct
    // holds at most kMaxPaletteValues entries here, the index stays inside the palette.
    LookupTable lookup{lookupName, found->name, {}};
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        lookup.entries.push_back({distinct[i], valuePalette()[i], 0});
    }
    drawing.columns["ValueMapRendered"] = std::int64_t(1);
    drawing.columns["ValueMapLut"] = lookupName;
    drawing.columns["RenderFieldName"] = found->name;
    // A look-up table's symbols take the row's size and style, which must not be null.
    drawing.columns["SymbolType"] = std::int64_t(symbolTypeOf(source.shape));
    // These assignments overwrite the single symbol's values: a polygon's style 1 becomes 0, a
    // polygon gains size 1, and a point's size goes from 5 to 6. Symbolcolor and OutlineColor stay
    // as they were.
    drawing.columns["SymbolSize"] = source.shape == ShapeKind::Point ? 6.0 : 1.0;
    drawing.columns["SymbolStyle"] = std::int64_t(0);
    drawing.lookup = std::move(lookup);
    // For three values of field KIND and table T the text reads "value map of KIND (3 values,
    // table T)".
    drawing.description = "value map of " + found->name + " (" + std::to_string(distinct.size()) +
                          (distinct.size() == 1 ? " value" : " values") + ", table " + lookupName +
                          ")";
    return drawing;
}

// Takes the first text or integer field, in table order, whose values never repeat, as IdField
// with Identifiable 1. A table without such a field gets neither key.
std::map<std::string, SqlValue> identifyColumns(const VectorSource& source,
                                                const LayerValues& values) {
    std::map<std::string, SqlValue> columns;
    for (const auto& field : source.fields) {
        if ((field.kind == FieldKind::Text || field.kind == FieldKind::Integer) &&
            values.repeats(field.name) == 0) {
            columns["IdField"] = field.name;
            columns["Identifiable"] = std::int64_t(1);
            break;
        }
    }
    for (const auto& field : source.fields) {
        // Only text fields count, and NAME may appear anywhere in the name in any case, so both
        // TRACT_NAME and Surname qualify.
        if (field.kind == FieldKind::Text && upper(field.name).find("NAME") != std::string::npos) {
            columns["LabelField"] = field.name;
            break;
        }
    }
    // Without a NAME-like field the identifier also serves as the label; with neither, the map
    // comes back empty.
    if (!columns.contains("LabelField") && columns.contains("IdField")) {
        columns["LabelField"] = columns["IdField"];
    }
    return columns;
}

}  // namespace tractview::tvproject
