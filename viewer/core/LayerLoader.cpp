/*
 * Loads one map's layers from the project database into a layer list and a theme collection.
 * LoadMapLayers queries the LayerInfo rows of the map's views in DisplayOrder and hands each row
 * to MapLoading::loadLayer. loadLayer builds a Theme and an image or feature layer, checks the
 * layer's files, and places the layer in the map's coordinate system. Feature layers get a
 * renderer chosen by the row: labels, a value map, class breaks or a single symbol. Problems
 * become LoadMessages. The first layer that fails to load, or any AppError or DatabaseError
 * thrown, ends the walk with result.complete left false.
 */
#include "viewer/core/LayerLoader.h"

#include <QSet>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

#include "platform/gisfiles/LayerFiles.h"
#include "platform/projectdb/Database.h"
#include "platform/projectdb/DatabaseError.h"
#include "platform/sys/FileSystemPath.h"
#include "viewer/core/AppError.h"
#include "viewer/core/ClassBreaks.h"
#include "viewer/core/LayerSource.h"
#include "viewer/core/ProjectFile.h"
#include "viewer/core/Resources.h"
#include "viewer/core/RowReader.h"
#include "viewer/core/TimingLog.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/GeoDataset.h"
#include "viewer/mapcomponent/ImageLayer.h"
#include "viewer/mapcomponent/LayerList.h"
#include "viewer/mapcomponent/Renderer.h"

namespace tractview::core {

namespace {

using mapcomponent::Color;

// A value-map look-up table holds values 0 ... 200.
constexpr int kMaxLookupRows = 201;
// NumBreaks is a 16-bit count.
constexpr long kMaxBreaks = 32767;

// The stored path is translated to a file-system path first. Any error from the check counts as
// the file being missing.
bool fileExists(const std::string& storedPath) {
    std::error_code ec;
    return std::filesystem::is_regular_file(sys::toFileSystemPath(storedPath), ec);
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Masks the stored number to its low 24 bits.
Color colorOf(long value) {
    return Color(value) & 0xffffffu;
}

AppError invalidUseOfNull() {
    return AppError(94, "Invalid use of Null");
}

AppError itemNotFound() {
    return AppError(3265, "Item not found in this collection.");
}

// The layer's drawing reads the attribute table (.dbf) of its shapefile.
bool drawingReadsAttributes(const RowReader& row) {
    // True when the drawing reads the table: labels, class breaks, a value map taking its values
    // from the layer's own records (no look-up table), or symbol type 3, which SetSingleSymbol
    // draws as labels.
    return row.yes("LabelRendered") ||
           (row.yes("ValueMapRendered") && row.text("ValueMapLut").empty()) ||
           row.yes("ClassBreakRendered") || row.integer("SymbolType") == 3;
}

// What keeps a layer's files from drawing what they hold, as a message naming the
// file; empty when nothing does. Damage that draws part of a layer, or draws it in
// the wrong place, must not pass in silence.
std::string layerFileFault(const std::string& folder, const std::string& name, bool isImage,
                           const RowReader& row) {
    // stored keeps the project's form of the path for messages, while file is the translated path
    // used on disk.
    const std::string stored = folder + "\\" + name;
    const std::filesystem::path file = sys::toFileSystemPath(stored);
    try {
        // An image fails only when it is not georeferenced. A shapefile fails when its drawing
        // needs a .dbf that is missing, or when its records are truncated.
        if (isImage) {
            return gisfiles::inspectImage(file).georeferenced
                       ? std::string()
                       : "Image has no world file: " + stored;
        }
        // The .dbf is sought next to the .shp, under the same stem.
        const std::filesystem::path shp = sys::toFileSystemPath(stored + ".shp");
        if (drawingReadsAttributes(row) &&
            !gisfiles::sidecar(shp.parent_path(), shp.stem().string(), ".dbf")) {
            return "FileExists check failed: " + stored + ".dbf";
        }
        const std::string damage = gisfiles::truncatedRecords(shp);
        return damage.empty() ? std::string() : "Shapefile damaged: " + stored + ".shp: " + damage;
    } catch (const gisfiles::LayerFileError& e) {
        return e.what();
    }
}

std::string numberedText(const AppError& e) {
    return std::to_string(e.number()) + "\r\n" + e.what();
}

constexpr const char* kUnconverted = "Coordinate system cannot be converted: ";

// A warning on a layer left in its own coordinates.
LoadMessage drawnAsItIs(const std::string& what, const std::string& file,
                        const std::string& layer) {
    // Exclamation marks a warning only: the layer still loads, in its own coordinates.
    return {layer, what + file + " (layer " + layer + " is drawn as it is)", ui::Icon::Exclamation};
}

// What loading one map's rows keeps from row to row.
struct MapLoading {
    // These reference the caller's objects and live only for one LoadMapLayers call.
    projectdb::Database& db;
    cMapInfo& map;
    mapcomponent::LayerList& layers;
    const std::string& dataPath;
    ThemeCollection& themes;
    LoadMessages& messages;
    // Warnings on layers without a system, held until some layer gives the map one.
    LoadMessages unplaced;

    void fail(const std::string& layer, const std::string& text,
              ui::Icon icon = ui::Icon::Critical) {
        messages.push_back({layer, text, icon});
    }

    // The system to draw a layer of system `own` in: the map's, or none (its own
    // coordinates) with a warning when it has no system or cannot be converted. The
    // first layer with a system gives the map its system when the row names none.
    mapcomponent::CoordinateSystem placeLayer(const std::string& layer, const std::string& file,
                                              const mapcomponent::CoordinateSystem& own) {
        // A layer with no known system draws in its own coordinates. Its warning waits in unplaced
        // while the map has no system, because a later layer may still give the map one.
        if (!own.isKnown()) {
            (map.System.isKnown() ? messages : unplaced)
                .push_back(drawnAsItIs("Coordinate system unknown: ", file, layer));
            return {};
        }
        // When the first layer with a known system arrives and the map has none, the layer's
        // system becomes the map's. Warnings held in unplaced are then released in the order they
        // arose.
        if (!map.System.isKnown()) {
            map.System = own;
            messages.insert(messages.end(), unplaced.begin(), unplaced.end());
            unplaced.clear();
        }
        // A layer in the same system as the map needs no transform. A layer in another system with
        // no transform to the map's is warned about and drawn as it is.
        if (!own.isSame(map.System) &&
            !mapcomponent::CoordinateTransform::between(own, map.System)) {
            messages.push_back(drawnAsItIs(kUnconverted, file, layer));
            return {};
        }
        return map.System;
    }

    // An image layer in the map's system; nothing after a message when its file
    // cannot be used.
    std::shared_ptr<mapcomponent::Layer> loadImage(const std::string& folder,
                                                   const std::string& name, const RowReader& row,
                                                   const Theme& theme) {
        const std::string file = folder + "\\" + name;
        // A missing image yields two messages: a plain one, and a critical one naming the
        // translated path.
        if (!fileExists(file)) {
            fail(theme.Name, "Dir check reports image file does not exist", ui::Icon::None);
            fail(theme.Name, "Can not find layer " + sys::toFileSystemPath(file));
            return nullptr;
        }
        if (const std::string fault = layerFileFault(folder, name, true, row); !fault.empty()) {
            fail(theme.Name, fault);
            return nullptr;
        }
        auto image = std::make_shared<mapcomponent::ImageLayer>();
        image->setFile(qs(file));
        const auto own = image->coordinateSystem();
        const auto target = placeLayer(theme.Name, sys::toFileSystemPath(file), own);
        // The image was opened once to learn its own system. If reopening it with the target
        // system fails, it is opened again without one so that it still draws, with a warning.
        if (target.isKnown() && !target.isSame(own) && !image->setFile(qs(file), target)) {
            messages.push_back(drawnAsItIs(kUnconverted, sys::toFileSystemPath(file), theme.Name));
            image->setFile(qs(file));
        }
        return image;
    }

    // A feature layer drawn as its row asks, in the map's system; nothing after a
    // message when its data cannot be used.
    std::shared_ptr<mapcomponent::Layer> loadFeatures(const std::string& folder,
                                                      const std::string& name, const RowReader& row,
                                                      Theme& theme) {
        mapcomponent::DataConnection connection;
        connection.setDatabase(qs(folder));
        // The connection's error text is appended only when it reports one.
        if (!connection.connect()) {
            const std::string reason = connection.lastError().toStdString();
            fail(theme.Name, "Data connection failed: " + sys::toFileSystemPath(folder) +
                                 " Layer: " + theme.Name + (reason.empty() ? "" : "\r\n" + reason));
            return nullptr;
        }
        // A drawing table or a server layer has no file to look for.
        const std::string shp = connection.isFolder()
                                    ? sys::toFileSystemPath(folder + "\\" + name + ".shp")
                                    : folder + " Table: " + name;
        if (connection.isFolder() && !fileExists(shp)) {
            fail(theme.Name, "FileExists check failed: " + shp);
            return nullptr;
        }
        const auto dataset = connection.findGeoDataset(qs(name));
        if (!dataset) {
            fail(theme.Name, "FindGeoDataSet failed: " + shp);
            return nullptr;
        }
        // Only folder datasets get the file checks and a target system. Table and server datasets
        // have no target system set here.
        if (connection.isFolder()) {
            if (const std::string fault = layerFileFault(folder, name, false, row);
                !fault.empty()) {
                fail(theme.Name, fault);
                return nullptr;
            }
            dataset->setTargetSystem(placeLayer(theme.Name, shp, dataset->coordinateSystem()));
        }
        // HasFile later decides whether IdentifyToolClick reads field names from the record set or
        // from a .dbf.
        theme.HasFile = dataset->hasFile();
        dataset->setAllowSharing(true);
        if (!dataset->hasFile() && dataset->features()->featureCount() == 0) {
            // A server gone since it answered, or an empty table: say so, load on.
            messages.push_back(
                {theme.Name,
                 "Layer " + theme.Name + " has no features from " + folder + "; it stays empty",
                 ui::Icon::Exclamation});
        }
        auto feature = std::make_shared<mapcomponent::FeatureLayer>();
        feature->setName(qs(theme.Name));
        feature->setGeoDataset(dataset);
        if (row.yes("LabelRendered")) {
            theme.LabelRendered = true;
            // A missing text size reads as 8, and a stored 0 also becomes 8.
            const double size = row.number("TextSizeFactor", 8);
            theme.TextSizeFactor = float(size == 0 ? 8 : size);
            // The row's single symbol is applied to the layer before the label renderer for
            // RenderFieldName is set.
            SetSingleSymbol(*feature, row);
            SetLabelRenderer(*feature, row.text("RenderFieldName"), row.integer("Symbolcolor"),
                             row.yes("SymbolBold"), row.number("TextSizeFactor", 8));
        } else if (row.yes("ValueMapRendered")) {
            // A value map needs both size and style. A null in either throws, which ends the whole
            // load through the catch in LoadMapLayers.
            if (row.isNull("SymbolSize") || row.isNull("SymbolStyle")) {
                throw invalidUseOfNull();
            }
            SetValueMap(*feature, row.text("RenderFieldName"), db, row.text("ValueMapLut"),
                        row.number("SymbolSize"), int(row.integer("SymbolStyle")));
        } else if (row.yes("ClassBreakRendered")) {
            SetClassBreaks(*feature, row.text("RenderFieldName"), row.integer("NumBreaks"));
        } else {
            SetSingleSymbol(*feature, row);
        }
        return feature;
    }

    // Loads one row; false after a message when the layer's data cannot be used.
    bool loadLayer(const RowReader& row) {
        // Symbol type 4 marks an image layer; every other type is loaded as a feature layer.
        const long symbolType = row.integer("SymbolType");
        const bool isImage = symbolType == 4;
        const std::string name = dataSetName(row.text("ShapeFile"), isImage);
        // A null ShapePath means the program's own data folder. Otherwise layerSource resolves the
        // path against dataPath.
        const std::string folder = row.isNull("ShapePath")
                                       ? programFile("data")
                                       : layerSource(dataPath, row.text("ShapePath"));

        auto theme = std::make_shared<Theme>();
        theme->Database = folder;
        theme->Name = row.text("LayerName");
        theme->GeodatasetNm = name;
        theme->Identifiable = row.yes("Identifiable");
        theme->idFieldNm = row.text("IdField");
        theme->LabelField = row.text("LabelField");
        theme->HotLinkField = row.text("HotLinkField");
        theme->Html = row.text("Html");
        theme->OnLegend = row.yes("OnLegend");
        theme->InsetLayer = row.yes("InsetLayer");
        const double maxScale = row.number("MaxScaleFactor");
        const double minScale = row.number("MinScaleFactor");
        // A stored 0 is treated as unset, giving a maximum of 1 and a minimum of 0.001.
        theme->MaxScaleFactor = maxScale == 0 ? 1.0f : float(maxScale);
        theme->MinScaleFactor = minScale == 0 ? 0.001f : float(minScale);
        theme->VisibleAtStart = row.yes("VisibleAtStart");
        theme->Visible = theme->VisibleAtStart;
        theme->LayerId = std::to_string(row.integer("LayerId"));
        theme->IsImage = isImage;

        const std::shared_ptr<mapcomponent::Layer> layer =
            isImage ? loadImage(folder, name, row, *theme)
                    : loadFeatures(folder, name, row, *theme);
        if (!layer) {
            return false;
        }
        layer->setName(qs(theme->Name));
        layer->setVisible(theme->VisibleAtStart);
        // The record goes in before the layer, so a duplicate name adds nothing.
        themes.add(theme);
        // Inset layers are also kept on the map's inset list, which LoadMapLayers clears before
        // the walk.
        if (theme->InsetLayer) {
            map.colInsetLayers.push_back(layer);
        }
        layers.add(layer);
        return true;
    }
};

}  // namespace

// A non-image name ending in "shp" loses its last four characters: "roads.shp" gives "roads".
// Image names are returned unchanged.
std::string dataSetName(const std::string& shapeFile, bool isImage) {
    if (!isImage && shapeFile.size() >= 4 && shapeFile.ends_with("shp")) {
        return shapeFile.substr(0, shapeFile.size() - 4);
    }
    return shapeFile;
}

// Points get marker symbols, lines get line symbols, and every other shape type gets fill symbols.
int symbolTypeOf(int shapeType) {
    switch (shapeType) {
        case mapcomponent::PointShape:
            return mapcomponent::MarkerSymbol;
        case mapcomponent::LineShape:
            return mapcomponent::LineSymbol;
        default:
            return mapcomponent::FillSymbol;
    }
}

LayerLoadResult LoadMapLayers(projectdb::Database& db, cMapInfo& map,
                              mapcomponent::LayerList& layers, const std::string& dataPath,
                              ThemeCollection& themes, const LayerLoadOptions& options) {
    // result.complete is set only after every row has loaded. Every early return leaves it false.
    LayerLoadResult result;
    MapLoading loading{db, map, layers, dataPath, themes, result.messages, {}};
    std::string layerName;
    // A map opened again must not list its inset layers twice.
    map.colInsetLayers.clear();
    // The map's system is parsed from CoordSys. An empty CoordSys leaves the system unknown for
    // the first placed layer to fill. A non-empty one that names no system throws just below.
    map.System = mapcomponent::CoordinateSystem::fromText(qs(map.CoordSys));
    try {
        if (!map.CoordSys.empty() && !map.System.isKnown()) {
            throw AppError(380, "Invalid property value: CoordSys " + map.CoordSys + " of map " +
                                    map.MapName + " names no coordinate system");
        }
        std::string columns;
        // The columns are LayerInfo's own fields: fields A and B give "c.A,c.B". DISTINCT over
        // them then lists a layer shared by several of the map's views once.
        for (const auto& field : db.tableFields("LayerInfo")) {
            columns += (columns.empty() ? "c." : ",c.") + field;
        }
        projectdb::RecordSet rows = openRecords(
            db, "SELECT distinct " + columns + " FROM ViewInfo a, ViewLayer b, LayerInfo c " +
                    "WHERE a.MapId = " + std::to_string(map.MapId) + " and " +
                    "a.ViewId = b.ViewId and " + "b.LayerId = c.LayerId " +
                    "ORDER BY c.DisplayOrder");
        if (rows.eof()) {
            throw AppError(2424, "No layers found for map: " + map.MapName);
        }
        std::optional<LoadLog> log;
        if (options.profiling) {
            log.emplace(options.loadLogPath);
        }
        // count is the record count taken before the walk. It is passed to progress as the total,
        // while index counts from 0.
        const int count = int(rows.recordCount());
        for (int index = 0; !rows.eof(); rows.moveNext(), ++index) {
            const float started = timerSeconds();
            const RowReader row(rows);
            layerName = row.text("LayerName");
            if (options.progress) {
                options.progress(layerName, index, count);
            }
            // A layer that cannot load stops the walk, and its messages are already in result.
            if (!loading.loadLayer(row)) {
                return result;
            }
            if (log) {
                log->write(layerName, timerSeconds() - started);
            }
        }
        result.complete = true;
        return result;
    } catch (const AppError& e) {
        loading.fail(
            layerName,
            "Error Handler reports: " + numberedText(e) + "\r\n" + "For layer " + layerName,
            ui::Icon::None);
    } catch (const projectdb::DatabaseError& e) {
        loading.fail(
            layerName,
            "Error Handler reports: " + numberedText(AppError(err::DatabaseError, e.what())) +
                "\r\n" + "For layer " + layerName,
            ui::Icon::None);
    }
    return result;
}

void SetSingleSymbol(mapcomponent::FeatureLayer& layer, const RowReader& row) {
    mapcomponent::Symbol& symbol = layer.symbol();
    // The colour is read once, and the SymbolType case picks which other columns apply.
    const Color color = colorOf(row.integer("Symbolcolor"));
    switch (row.integer("SymbolType")) {
        case 0:
            symbol.SymbolType = mapcomponent::MarkerSymbol;
            symbol.color = color;
            symbol.size = row.number("SymbolSize");
            symbol.style = int(row.integer("SymbolStyle"));
            symbol.rotation = row.number("symbolrotation");
            symbol.font = QFont(qs(row.text("symbolfont")));
            symbol.characterIndex = int(row.integer("SymbolCharIndex"));
            break;
        case 1:
            symbol.SymbolType = mapcomponent::LineSymbol;
            symbol.color = color;
            symbol.size = row.number("SymbolSize");
            symbol.style = int(row.integer("SymbolStyle"));
            break;
        case 2:
            symbol.SymbolType = mapcomponent::FillSymbol;
            symbol.color = color;
            symbol.style = int(row.integer("SymbolStyle"));
            symbol.outlineColor = colorOf(row.integer("OutlineColor"));
            break;
        // Type 3 draws the "Text" field as labels instead of a symbol.
        case 3:
            SetLabelRenderer(layer, "Text", row.integer("Symbolcolor"), row.yes("SymbolBold"),
                             row.number("TextSizeFactor", 8));
            break;
        // Other types, such as an image's 4, leave the symbol as it was.
        default:
            break;
    }
}

void SetLabelRenderer(mapcomponent::FeatureLayer& layer, const std::string& field, long color,
                      bool bold, double size) {
    auto renderer = std::make_shared<mapcomponent::LabelRenderer>();
    QFont font("Arial");
    font.setBold(bold);
    // A size of 0 gives 8 points.
    font.setPointSizeF(size == 0 ? 8 : size);
    renderer->symbol(0).font = font;
    renderer->symbol(0).color = colorOf(color);
    renderer->Field = qs(field);
    // The label renderer uses one symbol, drops duplicate labels, does not bend labels along
    // lines, and draws a background behind them.
    renderer->symbolCount = 1;
    renderer->allowDuplicates = false;
    renderer->followLines = false;
    renderer->drawBackground = true;
    layer.setRenderer(renderer);
}

void SetClassBreaks(mapcomponent::FeatureLayer& layer, const std::string& field, long count) {
    // count is checked before any statistics are read: a negative count or one over 32767 throws.
    if (count < 0) {
        throw AppError(380, "Invalid property value");
    }
    if (count > kMaxBreaks) {
        throw AppError(6, "Overflow");
    }
    const auto records = layer.Records();
    const auto stats = records->calculateStatistics(qs(field));
    // No statistics means either a field that exists but is not numeric, or no such field at all.
    // Each case is reported with the dataset's file.
    if (!stats) {
        const std::string file =
            layer.geoDataset() ? layer.geoDataset()->path().toStdString() : std::string();
        if (records->Fields(qs(field))) {
            throw AppError(13, "Type mismatch: class breaks need a numeric field; " + field +
                                   " of " + file + " is not numeric");
        }
        throw AppError(3265,
                       "Item not found in this collection: " + file + " has no field " + field);
    }
    auto renderer = std::make_shared<mapcomponent::ClassBreaksRenderer>();
    renderer->Field = qs(field);
    renderer->SymbolType = symbolTypeOf(layer.shapeType());
    std::vector<double> breaks;
    // Point layers divide Min to Max into count classes, and a count of 0 throws. Other shapes
    // take their breaks from the mean and standard deviation.
    if (layer.shapeType() == mapcomponent::PointShape) {
        if (count == 0) {
            throw AppError(11, "Division by zero");
        }
        breaks = pointBreaks(stats->Min, stats->Max, int(count));
    } else {
        breaks = deviationBreaks(stats->Min, stats->Max, stats->Mean, stats->StdDev, int(count));
    }
    // The renderer's break count follows the number of breaks returned, not count itself.
    renderer->setBreakCount(int(breaks.size()));
    for (int i = 0; i < int(breaks.size()); ++i) {
        renderer->setBreak(i, breaks[i]);
    }
    // Point classes are told apart by symbol size from 6 to 14, other shapes by a colour ramp from
    // yellow to blue.
    if (layer.shapeType() == mapcomponent::PointShape) {
        renderer->sizeSymbols(6, 14);
    } else {
        renderer->rampColors(mapcomponent::rgbColor(255, 255, 0),
                             mapcomponent::rgbColor(0, 0, 255));
    }
    layer.setRenderer(renderer);
}

void SetValueMap(mapcomponent::FeatureLayer& layer, const std::string& field,
                 projectdb::Database& db, const std::string& lookupTable, double size, int style) {
    struct Entry {
        QString value;
        Color color = 0;
        int style = 0;
    };
    std::vector<Entry> entries;
    // Without a look-up table, the values are the field's distinct values in record order, each
    // with colour 0 and the given style.
    if (lookupTable.empty()) {
        const auto records = layer.Records();
        if (!records->Fields(qs(field))) {
            throw itemNotFound();
        }
        // seen keeps only the first occurrence of each value: values "A", "B", "A" give two
        // entries.
        QSet<QString> seen;
        for (records->moveFirst(); !records->eof(); records->moveNext()) {
            const QString value = records->Fields(qs(field))->valueAsString();
            if (!seen.contains(value)) {
                seen.insert(value);
                entries.push_back({value, 0, style});
            }
        }
    } else {
        projectdb::RecordSet rows = openRecords(db, "SELECT * FROM " + lookupTable);
        for (; !rows.eof(); rows.moveNext()) {
            // Checked before each row is read: a 202nd row throws, so the table may hold at most
            // 201 rows.
            if (int(entries.size()) == kMaxLookupRows) {
                throw AppError(err::SubscriptOutOfRange, "Subscript out of range");
            }
            const RowReader row(rows);
            // field names the look-up table's column that holds each value. The colour and style
            // come from its color and Style columns.
            entries.push_back(
                {qs(row.text(field)), colorOf(row.integer("color")), int(row.integer("Style"))});
        }
    }
    // Symbols the renderer gives no size (no look-up table) draw at the layer's size.
    layer.symbol().size = size;
    auto renderer = std::make_shared<mapcomponent::ValueMapRenderer>();
    renderer->Field = qs(field);
    renderer->SymbolType = symbolTypeOf(layer.shapeType());
    renderer->setValueCount(int(entries.size()));
    for (int i = 0; i < int(entries.size()); ++i) {
        renderer->setValue(i, entries[i].value);
        mapcomponent::Symbol& symbol = renderer->symbol(i);
        symbol.SymbolType = renderer->SymbolType;
        symbol.style = entries[i].style;
        // Only look-up entries set a colour, no outline and the size. Without a table the symbols
        // keep the renderer's colours and draw at the layer symbol's size.
        if (!lookupTable.empty()) {
            symbol.color = entries[i].color;
            symbol.outline = false;
            symbol.size = size;
        }
    }
    layer.setRenderer(renderer);
}

}  // namespace tractview::core
