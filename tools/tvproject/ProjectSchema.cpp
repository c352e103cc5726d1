/*
 * Describes the four tables of a project database, each with its CREATE statement and, for each
 * column, a kind and a help text, and turns typed text into the value a column stores.
 * projectTables holds the one list, built once. projectTable and projectColumn look entries up by
 * name without regard to case, columnSqlType gives the type used when a column is added, and
 * createProjectTables runs each CREATE statement in list order. parseColumnValue chooses its
 * parsing by the column's kind, so every command that writes a value checks it the same way.
 */
#include "tools/tvproject/ProjectSchema.h"

#include <strings.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/gisfiles/CoordinateSystemText.h"
#include "tools/tvproject/ProjectError.h"

namespace tractview::tvproject {

namespace {

using K = ColumnKind;

// Lowers byte by byte; the cast keeps bytes above 127 from reaching tolower as negative values.
std::string lower(std::string text) {
    for (char& c : text) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The same rules as the row lookups: the number must fill the text and fit in 64 bits, and strtoll
// also allows leading spaces and a sign.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

// Three forms, tried in this order: "#RRGGBB", then comma-separated parts, then the stored number
// itself.
std::optional<std::int64_t> colorValue(const std::string& text) {
    // "#FF8000" gives red FF, green 80 and blue 00, stored as 255 + 256 * 128 = 33023.
    if (text.size() == 7 && text[0] == '#') {
        char* end = nullptr;
        const long value = std::strtol(text.c_str() + 1, &end, 16);
        // Any character that is not a hex digit among the six places makes the text refused, as in
        // "#12345G".
        if (*end != '\0') {
            return std::nullopt;
        }
        return rgb(int(value >> 16) & 255, int(value >> 8) & 255, int(value) & 255);
    }
    // Each part must be 0 to 255, with a comma after the first two and nothing after the third;
    // "10,20,30" gives 10 + 5120 + 1966080 = 1971210.
    if (text.find(',') != std::string::npos) {
        int parts[3];
        const char* p = text.c_str();
        for (int i = 0; i < 3; ++i) {
            char* end = nullptr;
            const long part = std::strtol(p, &end, 10);
            if (end == p || part < 0 || part > 255 || (i < 2 ? *end != ',' : *end != '\0')) {
                return std::nullopt;
            }
            parts[i] = int(part);
            // Steps past the comma that ended this part.
            p = end + 1;
        }
        return rgb(parts[0], parts[1], parts[2]);
    }
    // Otherwise the text must be the stored number itself, from 0 to 0xffffff.
    const auto value = wholeNumber(text);
    if (!value || *value < 0 || *value > 0xffffff) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

const std::vector<TableSchema>& projectTables() {
    // Built on the first call and shared by every caller; CoordSys is the one column marked
    // optional.
    static const std::vector<TableSchema> tables = {
        {"MapInfo",
         "CREATE TABLE MapInfo (\n"
         "  MapId INTEGER PRIMARY KEY, MapName TEXT NOT NULL, Html TEXT,\n"
         "  DefaultViewId INTEGER NOT NULL, DisplayOrder INTEGER NOT NULL, CoordSys TEXT)",
         {{"MapId", K::Key, "map key; start-up opens 1, or 3 for Alaska"},
          {"MapName", K::Text, "name in the tree and the caption"},
          {"Html", K::Text, "description page below DataPath"},
          {"DefaultViewId", K::Integer, "view shown when the map opens"},
          {"DisplayOrder", K::Integer, "order of maps in the tree"},
          {"CoordSys", K::CoordinateSystem,
           "system the map is drawn in (EPSG:5070, WKT, PROJ); empty: its first layer's", true}}},
        {"ViewInfo",
         "CREATE TABLE ViewInfo (\n"
         "  ViewId INTEGER PRIMARY KEY, ViewName TEXT NOT NULL, Html TEXT,\n"
         "  ParentViewId INTEGER NOT NULL DEFAULT 0, MapId INTEGER NOT NULL,\n"
         "  DisplayOrder INTEGER NOT NULL)",
         {{"ViewId", K::Key, "view key, unique over all maps"},
          {"ViewName", K::Text, "name in the tree and the caption"},
          {"Html", K::Text, "description page below DataPath"},
          {"ParentViewId", K::Integer, "0 for a top-level view, else the parent view"},
          {"MapId", K::Integer, "owning map"},
          {"DisplayOrder", K::Integer, "order of top-level views"}}},
        {"ViewLayer",
         "CREATE TABLE ViewLayer (\n"
         "  ViewId INTEGER NOT NULL, LayerId INTEGER NOT NULL, Visible INTEGER NOT NULL,\n"
         "  PRIMARY KEY (ViewId, LayerId))",
         {{"ViewId", K::Integer, "view"},
          {"LayerId", K::Integer, "layer"},
          {"Visible", K::YesNo, "layer visible in this view"}}},
        {"LayerInfo",
         "CREATE TABLE LayerInfo (\n"
         "  LayerId INTEGER PRIMARY KEY, LayerName TEXT NOT NULL UNIQUE, DisplayOrder INTEGER,\n"
         "  ShapeFile TEXT, ShapePath TEXT, Identifiable INTEGER, IdField TEXT, LabelField TEXT,\n"
         "  HotLinkField TEXT, Html TEXT, OnLegend INTEGER, InsetLayer INTEGER,\n"
         "  MaxScaleFactor REAL, MinScaleFactor REAL, SymbolType INTEGER, VisibleAtStart "
         "INTEGER,\n"
         "  Symbolcolor INTEGER, SymbolSize REAL, SymbolStyle INTEGER, symbolrotation REAL,\n"
         "  symbolfont TEXT, SymbolCharIndex INTEGER, OutlineColor INTEGER, SymbolBold INTEGER,\n"
         "  TextSizeFactor REAL, LabelRendered INTEGER, ValueMapRendered INTEGER, ValueMapLut "
         "TEXT,\n"
         "  ClassBreakRendered INTEGER, RenderFieldName TEXT, NumBreaks INTEGER)",
         {{"LayerId", K::Key, "layer key"},
          {"LayerName", K::Text, "unique layer name"},
          {"DisplayOrder", K::Integer, "drawing order: higher draws on top"},
          {"ShapeFile", K::Text, "shapefile (name.shp) or image file name"},
          {"ShapePath", K::Text, "folder below DataPath; null: the program folder's data"},
          {"Identifiable", K::YesNo, "kept with the layer"},
          {"IdField", K::Text, "unique key field: identify, select, query, table"},
          {"LabelField", K::Text, "field of map tips and photo titles"},
          {"HotLinkField", K::Text, "field holding a photo path below DataPath"},
          {"Html", K::Text, "description page below DataPath"},
          {"OnLegend", K::YesNo, "kept with the layer"},
          {"InsetLayer", K::YesNo, "also drawn in the inset map, visible in every view"},
          {"MaxScaleFactor", K::Number, "upper scale bound (fraction of the full extent)"},
          {"MinScaleFactor", K::Number, "lower scale bound (fraction of the full extent)"},
          {"SymbolType", K::Integer, "0 marker, 1 line, 2 fill, 3 text only, 4 image"},
          {"VisibleAtStart", K::YesNo, "visible when the map opens"},
          {"Symbolcolor", K::Color, "symbol colour"},
          {"SymbolSize", K::Number, "marker size or line width"},
          {"SymbolStyle", K::Integer, "marker, line or fill style code"},
          {"symbolrotation", K::Number, "marker rotation in degrees"},
          {"symbolfont", K::Text, "font of a character marker"},
          {"SymbolCharIndex", K::Integer, "character of a character marker"},
          {"OutlineColor", K::Color, "outline colour of a fill"},
          {"SymbolBold", K::YesNo, "bold labels"},
          {"TextSizeFactor", K::Number, "label text size (8 when null or 0)"},
          {"LabelRendered", K::YesNo, "draw labels of RenderFieldName"},
          {"ValueMapRendered", K::YesNo, "draw a value map of RenderFieldName"},
          {"ValueMapLut", K::Text, "look-up table of the value map (color, value, Style)"},
          {"ClassBreakRendered", K::YesNo, "draw classes of the numeric RenderFieldName"},
          {"RenderFieldName", K::Text, "field of the label, value map or class breaks"},
          {"NumBreaks", K::Integer, "number of class breaks asked for"}}},
    };
    return tables;
}

const TableSchema& projectTable(const std::string& name) {
    for (const auto& table : projectTables()) {
        // Case is ignored, so "viewinfo" finds ViewInfo.
        if (strcasecmp(table.name, name.c_str()) == 0) {
            return table;
        }
    }
    throw ProjectError("no table " + name + " in a project database");
}

const Column& projectColumn(const TableSchema& table, const std::string& name) {
    for (const auto& column : table.columns) {
        // Compares lowered copies, so "SymbolColor" finds Symbolcolor.
        if (lower(column.name) == lower(name)) {
            return column;
        }
    }
    throw ProjectError(std::string(table.name) + " has no column " + name);
}

const char* columnSqlType(const Column& column) {
    // Key, Integer, YesNo and Color columns are INTEGER, Number is REAL, and text and coordinate
    // systems fall through to TEXT.
    switch (column.kind) {
        case K::Key:
        case K::Integer:
        case K::YesNo:
        case K::Color:
            return "INTEGER";
        case K::Number:
            return "REAL";
        case K::Text:
        case K::CoordinateSystem:
            break;
    }
    return "TEXT";
}

// Runs the CREATE statements in list order; they carry no IF NOT EXISTS, so the database must not
// hold these tables yet.
void createProjectTables(SqliteStore& store) {
    for (const auto& table : projectTables()) {
        store.execute(table.createSql);
    }
}

SqlValue parseColumnValue(const Column& column, const std::string& text) {
    // Empty text means null for every kind and is checked before any parsing, so no kind refuses
    // empty text.
    if (text.empty()) {
        return {};
    }
    // Builds the error that names the column, the text and the expected form; each case throws it.
    const auto refuse = [&](const char* wanted) {
        return ProjectError(std::string(column.name) + ": '" + text + "' is not " + wanted);
    };
    switch (column.kind) {
        case K::Key:
        case K::Integer: {
            const auto value = wholeNumber(text);
            if (!value) {
                throw refuse("a whole number");
            }
            return *value;
        }
        case K::Number: {
            // errno is reset so that a range error seen below comes from this call.
            errno = 0;
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // The whole text must be read and the value must be finite: "2.5" passes, while
            // "2.5x", "1e999" and "inf" do not.
            if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) {
                throw refuse("a number");
            }
            return value;
        }
        case K::YesNo: {
            // Case is ignored, so "Yes", "TRUE" and "1" all store 1.
            const std::string word = lower(text);
            if (word == "yes" || word == "true" || word == "1") {
                return std::int64_t(1);
            }
            if (word == "no" || word == "false" || word == "0") {
                return std::int64_t(0);
            }
            throw refuse("yes or no");
        }
        case K::Color: {
            const auto value = colorValue(text);
            if (!value) {
                throw refuse("a colour (#RRGGBB, R,G,B or red + 256*green + 65536*blue)");
            }
            return *value;
        }
        case K::CoordinateSystem:
            // The text is only checked with namesCoordinateSystem and is stored as typed, so
            // "EPSG:5070" stays that text.
            if (!gisfiles::namesCoordinateSystem(text)) {
                throw refuse("a coordinate system PROJ knows");
            }
            return text;
        case K::Text:
            break;
    }
    // Text columns store the typed text unchanged.
    return text;
}

}  // namespace tractview::tvproject
