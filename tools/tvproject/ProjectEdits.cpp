/*
 * Carries out the commands that create a project folder, add maps, views and layers, and change
 * columns of one row. Each command opens a ProjectSession on the folder, runs its checks and
 * writes inside one SqliteStore::Transaction, and commits only after every step has passed. New
 * ids and display orders are one past the current maximum. addLayer works out what kind of data it
 * was given, copies the files into the data folder when they lie elsewhere, builds the LayerInfo
 * row from the source's drawing and the caller's settings, and links the layer to views.
 * CopiedFiles removes those copies unless the commit was reached.
 */
#include "tools/tvproject/ProjectEdits.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "platform/gisfiles/LayerFiles.h"
#include "tools/tvproject/LayerDrawing.h"
#include "tools/tvproject/ProjectError.h"
#include "tools/tvproject/ProjectFolder.h"
#include "tools/tvproject/ProjectRows.h"
#include "tools/tvproject/ProjectSchema.h"
#include "tools/tvproject/SourceLayer.h"
#include "tools/tvproject/SqliteStore.h"

namespace tractview::tvproject {

using namespace gisfiles;

namespace fs = std::filesystem;

namespace {

// Start-up opens map 1 and map 3, so addMap gives these ids only to the region that asks for them.
constexpr long kDefaultRegionMap = 1;
constexpr long kAlaskaMap = 3;

// Answers one past what the query returns, so a maximum of 7 gives 8.
std::int64_t nextId(SqliteStore& store, const std::string& sql, const SqlRow& parameters = {}) {
    return sqlInteger(store.scalar(sql, parameters)) + 1;
}

// A name the viewer can put after "SELECT * FROM " without quotes.
std::string plainIdentifier(const std::string& text) {
    std::string name;
    for (unsigned char c : text) {
        // Each byte that is not a letter or digit becomes '_', so "Gold Mines-2" gives
        // "Gold_Mines_2".
        name += std::isalnum(c) ? char(c) : '_';
    }
    // An empty result or one starting with a digit gets a leading "T", so "7up" gives "T7up" and
    // "" gives "T".
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) {
        name = "T" + name;
    }
    return name;
}

std::string freeTableName(SqliteStore& store, const std::string& wanted) {
    std::string name = wanted;
    // The number is appended to the wanted name each time, not to the last try, so a taken
    // "RoadsColors" becomes "RoadsColors2", then "RoadsColors3".
    for (int n = 2; store.hasTable(name); ++n) {
        name = wanted + std::to_string(n);
    }
    return name;
}

// Where a data file lives below the data folder, as ShapePath stores it, when it
// lies there already; nothing otherwise.
std::optional<std::string> storedFolderBelow(const fs::path& dataDir, const fs::path& file) {
    // weakly_canonical resolves "..", and symlinks in the part that exists, so a file reached by
    // another route still counts as lying below the data folder; errors are ignored.
    std::error_code ec;
    const fs::path data = fs::weakly_canonical(dataDir, ec);
    const fs::path folder = fs::weakly_canonical(file.parent_path(), ec);
    const fs::path relative = folder.lexically_relative(data);
    // An empty relative path means the two paths cannot be related, and a leading ".." means the
    // file lies outside the data folder; either way it has to be copied in.
    if (relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    std::string stored;
    for (const auto& part : relative) {
        if (part == ".") {
            continue;
        }
        // Parts are joined with backslashes, so data/geo/roads gives "geo\roads". A file directly
        // in the data folder gives "." and therefore the empty string.
        stored += (stored.empty() ? "" : "\\") + part.string();
    }
    return stored;
}

std::string lowerExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

// Sizes are compared first, so the byte comparison runs only on files of equal length. The answer
// is false when the destination is missing or is not a regular file.
bool sameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (!fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec)) {
        return false;
    }
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second));
}

enum class DataKind { Shapefile, Image, Drawing };

// Copies a data file and its companions (a drawing has none) into `folder`, the
// shapefile's extensions in lower case as the viewer looks for them. Answers the
// copies.
std::vector<fs::path> copyIn(const fs::path& file, const fs::path& folder, DataKind kind) {
    const bool shapefile = kind == DataKind::Shapefile;
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::vector<fs::path> copied;
    const std::vector<fs::path> sources = kind == DataKind::Drawing
                                              ? std::vector<fs::path>{file}
                                              : companionFiles(file, kind == DataKind::Image);
    for (const auto& source : sources) {
        const std::string name = source.filename().string();
        std::string target = name;
        // Only the files that share the shapefile's stem get a lower-case extension, so
        // "Roads.SHP" and "Roads.DBF" are copied as "Roads.shp" and "Roads.dbf".
        if (shapefile && source.stem() == file.stem()) {
            target = source.stem().string() + lowerExtension(source);
        }
        const fs::path destination = folder / target;
        // An identical file already in place is neither copied nor added to the answer, so a later
        // clean-up never removes a file another layer uses.
        if (sameBytes(source, destination)) {
            continue;  // a second layer on the same file
        }
        if (fs::exists(destination, ec)) {
            throw ProjectError(destination.string() +
                               ": already exists; add the layer from "
                               "there or choose another --folder");
        }
        // When a copy fails, the files this call has already copied are removed before the error
        // is thrown.
        if (!fs::copy_file(source, destination, ec)) {
            for (const auto& done : copied) {
                fs::remove(done, ec);
            }
            throw ProjectError(destination.string() + ": cannot copy: " + ec.message());
        }
        // copy_file carries over the source's permissions; adding owner write lets a copy of a
        // read-only source be removed or replaced later.
        fs::permissions(destination, fs::perms::owner_write, fs::perm_options::add, ec);
        copied.push_back(destination);
    }
    return copied;
}

// Removes copied files unless the change they belong to was committed.
class CopiedFiles {
  public:
    // Must be built right after the copies are made, so that every throw from then on removes them
    // through the destructor.
    explicit CopiedFiles(std::vector<fs::path> files) : files_(std::move(files)) {}
    ~CopiedFiles() {
        std::error_code ec;
        for (const auto& file : files_) {
            fs::remove(file, ec);
        }
    }
    // Call only after the transaction has committed; once the list is cleared, the destructor
    // removes nothing.
    void keep() { files_.clear(); }

  private:
    std::vector<fs::path> files_;
};

void applySettings(const TableSchema& table, const ColumnSettings& settings,
                   std::map<std::string, SqlValue>& columns) {
    for (const auto& [name, text] : settings) {
        const Column& column = projectColumn(table, name);
        // The value is parsed by the schema's column type and stored under the schema's name for
        // the column. A later setting, or one for a column already in the map, overwrites the
        // earlier value.
        columns[column.name] = parseColumnValue(column, text);
    }
}

// Adds the optional columns among `columns` that a database made before them lacks.
void addMissingColumns(SqliteStore& store, const TableSchema& table,
                       const std::map<std::string, SqlValue>& columns) {
    // Reads the table's current columns, so a database made before an optional column existed gets
    // it before the UPDATE that sets it.
    const auto have = store.columnNames("SELECT * FROM " + quoteName(table.name));
    for (const auto& [name, value] : columns) {
        const Column& column = projectColumn(table, name);
        // Names are compared without regard to case, as SQLite treats column names.
        const bool present = std::any_of(have.begin(), have.end(), [&](const std::string& h) {
            return strcasecmp(h.c_str(), name.c_str()) == 0;
        });
        // Only optional columns are added; a missing required column is left for the UPDATE to
        // fail on.
        if (column.optional && !present) {
            store.execute(std::string("ALTER TABLE ") + table.name + " ADD COLUMN " +
                          quoteName(name) + " " + columnSqlType(column));
        }
    }
}

void insertRow(SqliteStore& store, const std::string& table,
               const std::map<std::string, SqlValue>& columns) {
    std::string names, marks;
    SqlRow values;
    // The names, the placeholders and the bound values come from the same walk over the map, so
    // the Nth name always meets the Nth value.
    for (const auto& [name, value] : columns) {
        names += (names.empty() ? "" : ", ") + quoteName(name);
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(value);
    }
    store.execute("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
}

}  // namespace

std::string newProject(const fs::path& dir) {
    const ProjectFolder project = createProjectFolder(dir);
    // dataFile with an empty name gives the data folder itself.
    return "made " + project.projectFile.string() + ", " + project.database.string() +
           " and the data folder " + dataFile(project, "").string();
}

long addMap(const fs::path& dir, const MapRequest& request) {
    if (request.name.empty()) {
        throw ProjectError("add-map needs --name");
    }
    ProjectSession session(dir);
    SqliteStore& store = session.store;
    SqliteStore::Transaction transaction(store);
    // The name is checked inside the transaction that inserts the map.
    if (findMapId(store, request.name)) {
        throw ProjectError("a map named " + request.name + " exists already");
    }
    const auto taken = [&](long id) {
        return sqlInteger(store.scalar("SELECT count(*) FROM MapInfo WHERE MapId = ?",
                                       {std::int64_t(id)})) > 0;
    };
    long id = 0;
    // An explicit region claims its fixed id and fails rather than moving to another id.
    if (request.region == "Alaska" || request.region == "Conus") {
        id = request.region == "Alaska" ? kAlaskaMap : kDefaultRegionMap;
        if (taken(id)) {
            throw ProjectError("map " + std::to_string(id) + ", which start-up opens for " +
                               request.region + ", exists already");
        }
    } else if (!request.region.empty()) {
        throw ProjectError("--region is Alaska or Conus");
    } else {
        // The search skips taken ids and Alaska's id: with maps 1 and 2 present, 3 is passed over
        // and the new map gets 4.
        id = kDefaultRegionMap;
        while (taken(id) || id == kAlaskaMap) {
            ++id;
        }
    }
    const auto order = nextId(store, "SELECT max(DisplayOrder) FROM MapInfo");
    // DefaultViewId starts at 0 until addView or addLayer gives the map a view, and an empty html
    // is stored as NULL.
    store.execute(
        "INSERT INTO MapInfo (MapId, MapName, Html, DefaultViewId, DisplayOrder) "
        "VALUES (?, ?, ?, 0, ?)",
        {std::int64_t(id), request.name, request.html.empty() ? SqlValue{} : SqlValue{request.html},
         order});
    transaction.commit();
    return id;
}

long addView(const fs::path& dir, const ViewRequest& request) {
    if (request.name.empty() || request.map.empty()) {
        throw ProjectError("add-view needs --map and --name");
    }
    ProjectSession session(dir);
    SqliteStore& store = session.store;
    SqliteStore::Transaction transaction(store);
    const std::int64_t mapId = requireMap(store, request.map);
    std::int64_t parentId = 0;
    if (!request.parent.empty()) {
        parentId = requireView(store, mapId, request.parent);
    }
    // ViewId is unique across all maps, while DisplayOrder counts only the views with the same map
    // and parent.
    const std::int64_t id = nextId(store, "SELECT max(ViewId) FROM ViewInfo");
    const std::int64_t order =
        nextId(store, "SELECT max(DisplayOrder) FROM ViewInfo WHERE MapId = ? AND ParentViewId = ?",
               {mapId, parentId});
    store.execute(
        "INSERT INTO ViewInfo (ViewId, ViewName, Html, ParentViewId, MapId, DisplayOrder) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {id, request.name, request.html.empty() ? SqlValue{} : SqlValue{request.html}, parentId,
         mapId, order});
    // The default is read before the checks below, which decide whether the new view replaces it.
    const std::int64_t defaultView =
        sqlInteger(store.scalar("SELECT DefaultViewId FROM MapInfo WHERE MapId = ?", {mapId}));
    if (parentId != 0) {
        // A sub-view starts with every layer link of its parent, with the same Visible values.
        store.execute(
            "INSERT INTO ViewLayer (ViewId, LayerId, Visible) SELECT ?, LayerId, Visible FROM "
            "ViewLayer WHERE ViewId = ?",
            {id, parentId});
    }
    // A default of 0, or one naming a view of another map, counts as missing.
    const bool defaultExists = sqlInteger(store.scalar(
        "SELECT count(*) FROM ViewInfo WHERE ViewId = ? AND MapId = ?", {defaultView, mapId}));
    // The new view becomes default when asked, when the map has no valid default, or when its
    // parent was the default. A sub-view of default view 5 therefore takes over from 5.
    if (request.makeDefault || !defaultExists || (parentId != 0 && parentId == defaultView)) {
        store.execute("UPDATE MapInfo SET DefaultViewId = ? WHERE MapId = ?", {id, mapId});
    }
    transaction.commit();
    return id;
}

namespace {

// The ShapePath prefix of a drawing layer showing `features` ("lines", ...).
std::string drawingPrefixOf(const std::string& features) {
    // Only the names in kDrawingFeatures are accepted; any other text throws.
    for (const DrawingFeatures& known : kDrawingFeatures) {
        if (features == known.name) {
            return known.prefix;
        }
    }
    throw ProjectError("--features " + features + ": not lines, areas, points or texts");
}

// A server's data-source name from what --server gives: "host=... dbname=... user=..."
// (the server plug-in's) or a whole name "TYPE:host=...". Never a password.
std::string serverSourceName(const std::string& server) {
    // Text that namesServer already accepts is used whole; otherwise a fixed type prefix is added
    // and the result checked again.
    const std::string name = namesServer(server) ? server : "Kova80:" + server;
    if (!namesServer(name)) {
        throw ProjectError("--server " + server +
                           ": not a connection such as \"host=H dbname=D user=U\"");
    }
    // The password test runs on the whole name, so a password in either form of --server is
    // refused.
    if (name.find("password=") != std::string::npos) {
        throw ProjectError(
            "--server: a project never stores a password; the viewer takes it from "
            "the password file, the environment or asks for it");
    }
    return name;
}

}  // namespace

LayerResult addLayer(const fs::path& dir, const LayerRequest& request) {
    if (request.map.empty()) {
        throw ProjectError("add-layer needs --map");
    }
    const bool server = !request.server.empty();
    if (!request.features.empty() && server) {
        throw ProjectError("--features is for drawings, not server layers");
    }
    std::error_code ec;
    // A server layer's file is the server's name of the layer, not a path, so it stays as given; a
    // file becomes absolute.
    const fs::path file = server ? request.file : fs::absolute(request.file, ec);
    DataKind kind = DataKind::Drawing;
    if (!server) {
        if (!fs::is_regular_file(file, ec)) {
            throw ProjectError(request.file.string() + ": no such file");
        }
        // The extension is matched here regardless of case; a file already in the data folder must
        // still have ".shp" in lower case, because it is not renamed.
        if (lowerExtension(file) == ".shp") {
            kind = DataKind::Shapefile;
        } else if (isDrawingFile(file)) {
            kind = DataKind::Drawing;
        } else if (isImageFile(file)) {
            kind = DataKind::Image;
        } else {
            throw ProjectError(file.string() +
                               ": neither a shapefile (.shp), a drawing (.dxf, .dgn, .dwg) nor an "
                               "image GDAL reads");
        }
        // An image without georeferencing is refused before anything is written.
        if (kind == DataKind::Image && !inspectImage(file).georeferenced) {
            throw ProjectError(file.string() +
                               ": the image has no world file or georeferencing, so it has no "
                               "place on a map");
        }
        if (!request.features.empty() && kind != DataKind::Drawing) {
            throw ProjectError("--features is for drawings");
        }
    }
    // kind stays Drawing for a server layer, which gets no prefix. A drawing without --features is
    // shown as lines.
    const std::string featuresPrefix =
        !server && kind == DataKind::Drawing
            ? drawingPrefixOf(request.features.empty() ? "lines" : request.features)
            : std::string();
    const bool shapefile = !server && kind == DataKind::Shapefile;
    const bool image = !server && kind == DataKind::Image;

    ProjectSession session(dir);
    SqliteStore& store = session.store;
    const std::int64_t mapId = requireMap(store, request.map);
    // A server layer is named by its table ("deposits" of "deposits.geom.Points").
    const std::string layerName =
        !request.name.empty() ? request.name
        : server              ? request.file.string().substr(0, request.file.string().find('.'))
                              : file.stem().string();
    // Layer names are unique across the project.
    if (findLayerId(store, layerName)) {
        throw ProjectError("a layer named " + layerName + " exists already");
    }

    // Where the file lives below the data folder; copied there when it is elsewhere. A
    // server layer's ShapePath is the server's data-source name.
    const fs::path dataDir = dataFile(session.folder, "");
    std::string shapePath;
    std::vector<fs::path> copies;
    std::string shapeFile = file.filename().string();
    if (server) {
        shapePath = serverSourceName(request.server);
        shapeFile = request.file.string();
    } else if (const auto below = storedFolderBelow(dataDir, file)) {
        // A file already below the data folder is used where it lies, so its ShapePath is its
        // folder there and nothing is copied.
        if (shapefile && file.extension() != ".shp") {
            throw ProjectError(file.string() +
                               ": the viewer finds a shapefile by the extension .shp in lower "
                               "case; rename the files first");
        }
        shapePath = *below;
    } else {
        // A file elsewhere goes to --folder or to a folder named after its own parent, so
        // ".../survey/roads/Roads.SHP" lands in "roads".
        shapePath =
            request.folder.empty() ? file.parent_path().filename().string() : request.folder;
        // ShapePath separates folders with backslashes, as storedFolderBelow writes them.
        std::replace(shapePath.begin(), shapePath.end(), '/', '\\');
        copies = copyIn(file, dataFile(session.folder, shapePath), kind);
        if (shapefile) {
            // The copies have a lower-case extension, so ShapeFile is the stem plus ".shp".
            shapeFile = file.stem().string() + ".shp";
        }
    }
    CopiedFiles copied(copies);
    // The prefix is added after copying, so the files land in the plain folder while ShapePath
    // carries the prefix.
    shapePath = featuresPrefix + shapePath;

    SqliteStore::Transaction transaction(store);
    const std::int64_t layerId = nextId(store, "SELECT max(LayerId) FROM LayerInfo");
    // The number of layers so far is passed to vectorDrawing along with the lookup table's name.
    const std::int64_t layerCount = sqlInteger(store.scalar("SELECT count(*) FROM LayerInfo"));
    // The lookup table's name is derived from the layer name and made free: layer "Gold Mines"
    // gives "Gold_MinesColors".
    const std::string lookupName = freeTableName(store, plainIdentifier(layerName) + "Colors");
    LayerDrawing drawing;
    std::map<std::string, SqlValue> columns;
    if (image) {
        // An image gets a fixed drawing and no identify columns.
        drawing = imageDrawing();
    } else if (shapefile) {
        // A shapefile is read at the place it now has, after any copy.
        const fs::path placed = dataFile(session.folder, shapePath) / shapeFile;
        const VectorSource source = inspectVector(placed);
        const LayerValues values = shapefileValues(placed);
        drawing = vectorDrawing(placed.string(), source, values, request.field, lookupName,
                                int(layerCount));
        columns = identifyColumns(source, values);
    } else {
        // Drawings and server layers are both read through SourceTable, using the prefixed
        // ShapePath.
        const SourceTable table(sourceName(session.folder, shapePath), shapeFile);
        drawing = vectorDrawing(table.label(), table.source(), table.values(), request.field,
                                lookupName, int(layerCount));
        columns = identifyColumns(table.source(), table.values());
    }
    // Values from the drawing override identify columns, the fixed columns below override both,
    // and the caller's settings override all.
    for (const auto& [name, value] : drawing.columns) {
        columns[name] = value;
    }
    columns["LayerId"] = layerId;
    columns["LayerName"] = layerName;
    columns["DisplayOrder"] = nextId(store, "SELECT max(DisplayOrder) FROM LayerInfo");
    columns["ShapeFile"] = shapeFile;
    columns["ShapePath"] = shapePath;
    columns["OnLegend"] = std::int64_t(1);
    columns["InsetLayer"] = std::int64_t(0);
    columns["VisibleAtStart"] = std::int64_t(request.hidden ? 0 : 1);
    // try_emplace keeps an Identifiable that the identify or drawing columns already set.
    columns.try_emplace("Identifiable", std::int64_t(0));
    // Settings come last, so they can replace even LayerId or LayerName; the check below refuses
    // nulls there.
    applySettings(projectTable("LayerInfo"), request.columns, columns);
    if (isNull(columns["LayerName"]) || isNull(columns["LayerId"])) {
        throw ProjectError("LayerName and LayerId cannot be null");
    }
    insertRow(store, "LayerInfo", columns);

    // The lookup table is created only when the drawing needs one, inside the same transaction as
    // the layer row.
    if (drawing.lookup) {
        const LookupTable& lookup = *drawing.lookup;
        store.execute("CREATE TABLE " + lookup.name + " (color INTEGER, " +
                      quoteName(lookup.field) + " TEXT, Style INTEGER)");
        for (const auto& entry : lookup.entries) {
            store.execute("INSERT INTO " + lookup.name + " VALUES (?, ?, ?)",
                          {entry.color, entry.value, std::int64_t(entry.style)});
        }
    }

    std::vector<std::int64_t> views;
    for (const auto& view : request.views) {
        const std::int64_t viewId = requireView(store, mapId, view);
        // The viewer shows a view's sub-views and their layers instead, so a link to a view with
        // sub-views would not be shown.
        if (hasSubViews(store, viewId)) {
            throw ProjectError("view " + view +
                               " has sub-views, whose layers are shown instead; name one of them");
        }
        views.push_back(viewId);
    }
    if (views.empty()) {
        // With no views named, the layer goes into every view of the map that lists layers.
        views = leafViews(store, mapId);
    }
    if (views.empty()) {
        // A map without views cannot open; its layers get one.
        const std::int64_t viewId = nextId(store, "SELECT max(ViewId) FROM ViewInfo");
        store.execute(
            "INSERT INTO ViewInfo (ViewId, ViewName, Html, ParentViewId, MapId, DisplayOrder) "
            "VALUES (?, 'All layers', NULL, 0, ?, 1)",
            {viewId, mapId});
        store.execute("UPDATE MapInfo SET DefaultViewId = ? WHERE MapId = ?", {viewId, mapId});
        views.push_back(viewId);
    }
    // Links use the LayerId in the row, which a --columns setting may have changed from layerId.
    for (const std::int64_t viewId : views) {
        store.execute(
            "INSERT INTO ViewLayer (ViewId, LayerId, Visible) VALUES (?, ?, ?)",
            {viewId, sqlInteger(columns["LayerId"]), std::int64_t(request.hidden ? 0 : 1)});
    }
    // Commit before keep: if the commit throws, the copies are still removed.
    transaction.commit();
    copied.keep();
    // A file directly in the data folder has an empty ShapePath, so only the file name is
    // answered.
    return {long(sqlInteger(columns["LayerId"])), drawing.description,
            (shapePath.empty() ? "" : shapePath + "\\") + shapeFile};
}

void setColumns(const fs::path& dir, const SetRequest& request) {
    if (request.columns.empty()) {
        throw ProjectError("set needs COLUMN=VALUE");
    }
    ProjectSession session(dir);
    SqliteStore& store = session.store;
    SqliteStore::Transaction transaction(store);

    std::string table, keyColumn;
    std::int64_t key = 0, viewKey = 0;
    if (!request.view.empty() && !request.layer.empty()) {
        // A view together with a layer selects their link, not either row; requireAnyView takes a
        // view of any map.
        table = "ViewLayer";
        viewKey = requireAnyView(store, request.view);
        key = requireLayer(store, request.layer);
        // Adds the link as visible, so the UPDATE below has a row to change even when the layer
        // was not in the view.
        store.execute("INSERT OR IGNORE INTO ViewLayer (ViewId, LayerId, Visible) VALUES (?, ?, 1)",
                      {viewKey, key});
    } else if (!request.layer.empty()) {
        table = "LayerInfo", keyColumn = "LayerId", key = requireLayer(store, request.layer);
    } else if (!request.view.empty()) {
        table = "ViewInfo", keyColumn = "ViewId", key = requireAnyView(store, request.view);
    } else if (!request.map.empty()) {
        table = "MapInfo", keyColumn = "MapId", key = requireMap(store, request.map);
    } else {
        throw ProjectError("set needs --map, --view or --layer");
    }
    const TableSchema& schema = projectTable(table);
    std::map<std::string, SqlValue> columns;
    applySettings(schema, request.columns, columns);
    // Missing optional columns are added before any UPDATE names them.
    addMissingColumns(store, schema, columns);
    for (const auto& [name, value] : columns) {
        if (table == "ViewLayer") {
            // Columns are parsed against the ViewLayer schema, so ViewId or LayerId reach this
            // error too.
            if (name != "Visible") {
                throw ProjectError("a view's layer has one setting: Visible");
            }
            store.execute("UPDATE ViewLayer SET Visible = ? WHERE ViewId = ? AND LayerId = ?",
                          {value, viewKey, key});
            continue;
        }
        // A key change goes through renameKey so that the rows using the key follow it.
        if (name == keyColumn) {
            renameKey(store, table, key, value);
            // Later columns of the same request update the row under its new key: setting LayerId
            // to 9 and LayerName updates the name where LayerId is 9.
            key = sqlInteger(value);
            continue;
        }
        store.execute(
            "UPDATE " + table + " SET " + quoteName(name) + " = ? WHERE " + keyColumn + " = ?",
            {value, key});
    }
    transaction.commit();
}

}  // namespace tractview::tvproject
