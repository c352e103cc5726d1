/*
 * Adds session layers to the main map and removes them again. addLayer turns a NewLayer request
 * into a Theme record and a map layer: an image file, or a feature data set reached through a
 * DataConnection whose source name depends on the kind. It validates the data before naming
 * anything, so a failed request leaves the map unchanged. Only after that does it pick a free
 * name, register the theme in frmMain::Themes and the layer in the map's Layers under that same
 * name, emit layersChanged and redraw. removeAddedLayer undoes these steps by name, and only for
 * themes marked Added.
 */
#include "viewer/core/AddedLayers.h"

#include <QFileInfo>

#include "platform/sys/FileSystemPath.h"
#include "plugins/framework/DataSourceOptions.h"
#include "viewer/core/LayerLoader.h"
#include "viewer/core/frmMain.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/GeoDataset.h"
#include "viewer/mapcomponent/ImageLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::core {

namespace {

// A name no layer of the map has yet: the data set's, numbered when taken.
std::string freeName(const frmMain& main, const std::string& wanted) {
    // Both the theme list and the map's layers are checked, since one name keys both. With "roads"
    // and "roads (2)" taken, the loop tries "roads", then "roads (2)", then answers "roads (3)".
    std::string name = wanted;
    for (int n = 2;
         main.Themes.find(name) || main.MapArea()->Layers().item(QString::fromStdString(name));
         ++n) {
        name = wanted + " (" + std::to_string(n) + ")";
    }
    return name;
}

// Distinct colours for layers added one after another.
mapcomponent::Color nextColor() {
    // The seventh layer added gets the first colour again.
    static const mapcomponent::Color palette[] = {
        mapcomponent::rgbColor(200, 30, 30),  mapcomponent::rgbColor(30, 120, 200),
        mapcomponent::rgbColor(30, 150, 60),  mapcomponent::rgbColor(150, 60, 170),
        mapcomponent::rgbColor(230, 130, 20), mapcomponent::rgbColor(90, 90, 90)};
    // The index is shared by every call for the whole process, so colours run on from one map to
    // the next.
    static int next = 0;
    return palette[next++ % std::size(palette)];
}

void setDefaultSymbol(mapcomponent::FeatureLayer& layer) {
    mapcomponent::Symbol& symbol = layer.symbol();
    symbol.color = nextColor();
    symbol.style = 0;
    switch (layer.shapeType()) {
        case mapcomponent::PointShape:
            symbol.size = 5;
            break;
        case mapcomponent::LineShape:
            symbol.size = 1;
            break;
        default:
            symbol.style = 1;  // transparent: what lies below stays visible
            symbol.outline = true;
            symbol.outlineColor = symbol.color;
            break;
    }
}

// completeBaseName drops only the last suffix: "a.b.shp" becomes "a.b".
std::string withoutExtension(const std::string& file) {
    return QFileInfo(QString::fromStdString(file)).completeBaseName().toStdString();
}

constexpr char kDrawingSourceType[] = "Cad";
constexpr char kReadWholeOption[] = "ReadWhole";

}  // namespace

// With no port, host "h", database "d" and user "u" give "Kova80:host=h dbname=d user=u".
std::string serverSourceName(const NewLayer& layer) {
    std::string name = "Kova80:host=" + layer.host;
    if (!layer.port.empty()) {
        name += " port=" + layer.port;
    }
    return name + " dbname=" + layer.database + " user=" + layer.user;
}

// Only the stored text "1" counts as reading drawings whole. Any other value, or none, means
// false.
bool drawingsReadWhole() {
    return ReadDataSourceOption(kDrawingSourceType, kReadWholeOption) == "1";
}

bool setDrawingsReadWhole(bool whole) {
    return WriteDataSourceOption(kDrawingSourceType, kReadWholeOption, whole ? "1" : "0");
}

// The error text is cleared first, so an empty answer always comes with a non-empty error.
std::string addLayer(frmMain& main, const NewLayer& request, std::string& error) {
    error.clear();
    auto theme = std::make_shared<Theme>();
    theme->Added = true;
    theme->Identifiable = true;
    theme->OnLegend = true;
    theme->Visible = theme->VisibleAtStart = true;
    std::shared_ptr<mapcomponent::Layer> layer;
    // Drawn in the map's system, as the map's own layers.
    const mapcomponent::CoordinateSystem system =
        main.CurrentMap ? main.CurrentMap->System : mapcomponent::CoordinateSystem();
    const QFileInfo file(QString::fromStdString(sys::toFileSystemPath(request.file)));
    if (request.kind == NewLayer::Kind::Image) {
        auto image = std::make_shared<mapcomponent::ImageLayer>();
        // Any of the three failures gives the same message: the path is not a file, setFile
        // refuses it, or the image has an empty extent.
        if (!file.isFile() || !image->setFile(file.filePath(), system) ||
            image->extent().isEmpty()) {
            error = "Can not use the image " + request.file +
                    ": it is missing, unreadable or has no world file";
            return {};
        }
        theme->IsImage = true;
        theme->Database = file.path().toStdString();
        theme->GeodatasetNm = file.fileName().toStdString();
        layer = image;
    } else {
        std::string source, table;
        switch (request.kind) {
            case NewLayer::Kind::Shapefile:
                source = file.path().toStdString();
                table = withoutExtension(request.file);
                break;
            case NewLayer::Kind::Drawing:
                // The option is written only when it differs from the stored one, so an unchanged
                // setting never touches the registry.
                if (request.readWhole != drawingsReadWhole() &&
                    !setDrawingsReadWhole(request.readWhole)) {
                    error =
                        "Can not change how drawings are read: the registry can not be "
                        "written";
                    return {};
                }
                // The entity kind prefixes the drawing's folder, for example "[CADLine]" followed
                // by the folder path. The file name then serves as the table.
                source = request.drawingKind + file.path().toStdString();
                table = file.fileName().toStdString();
                break;
            default:
                source = serverSourceName(request);
                table = request.layer;
                break;
        }
        mapcomponent::DataConnection connection;
        connection.setDatabase(QString::fromStdString(source));
        if (!connection.connect()) {
            const std::string reason = connection.lastError().toStdString();
            // The connection's own reason follows on a new line only when it gave one.
            error = "Data connection failed: " + source + (reason.empty() ? "" : "\r\n" + reason);
            return {};
        }
        const auto dataset = connection.findGeoDataset(QString::fromStdString(table));
        if (dataset) {
            // The target system is set before the layer takes the data set, so its shapes arrive
            // in the map's system.
            dataset->setTargetSystem(system);
        }
        auto feature = std::make_shared<mapcomponent::FeatureLayer>();
        feature->setGeoDataset(dataset);
        // A data set that is missing, or that has no shape type, is refused before any theme field
        // is filled.
        if (!dataset || feature->shapeType() == mapcomponent::NullShape) {
            error = "Can not read the layer " + table + " of " + source;
            return {};
        }
        setDefaultSymbol(*feature);
        theme->Database = source;
        theme->GeodatasetNm = table;
        theme->HasFile = dataset->hasFile();
        // Identify, selection and tables need a key field: the first attribute.
        const auto& fields = feature->store()->fields();
        theme->idFieldNm = fields.empty() ? std::string() : fields.front().name.toStdString();
        layer = feature;
    }
    // The name is chosen only now, after all checks have passed, so a failed request takes no
    // name.
    theme->Name =
        freeName(main, request.kind == NewLayer::Kind::Server ? request.layer
                                                              : withoutExtension(request.file));
    layer->setName(QString::fromStdString(theme->Name));
    layer->setVisible(true);
    main.Themes.add(theme);
    main.MapArea()->Layers().add(layer);
    emit main.layersChanged();
    main.MapArea()->Refresh();
    return theme->Name;
}

bool removeAddedLayer(frmMain& main, const std::string& name) {
    // Project themes are never removed here, only those that addLayer marked Added.
    const ThemePtr theme = main.Themes.find(name);
    if (!theme || !theme->Added) {
        return false;
    }
    if (theme->Table) {
        theme->Table->close();
    }
    main.Themes.remove(name);
    main.MapArea()->Layers().remove(QString::fromStdString(name));
    // The active layer name is cleared if it pointed at the removed layer, so nothing keeps
    // referring to it.
    if (main.ActiveLayerName == name) {
        main.ActiveLayerName.clear();
    }
    emit main.layersChanged();
    main.MapArea()->Refresh();
    return true;
}

}  // namespace tractview::core
