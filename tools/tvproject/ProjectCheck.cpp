/*
 * Checks a project folder and its SQLite database against what the viewer needs, and collects
 * faults and warnings as Findings instead of stopping at the first. Checker::run goes from the
 * project file to the database and opens it read-only. Only when every required table and column
 * is present does it walk maps, views and layers. Each step reports through fault or warn and
 * returns early where later checks would only repeat a missing prerequisite. Layers named by some
 * view get their data checked (shapefiles, images, drawing or server tables), then the fields
 * their rendering columns name.
 */
#include "tools/tvproject/ProjectCheck.h"

#include <strings.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/gisfiles/CoordinateSystemText.h"
#include "platform/gisfiles/LayerFiles.h"
#include "platform/profile/IniFile.h"
#include "tools/tvproject/ProjectError.h"
#include "tools/tvproject/ProjectFolder.h"
#include "tools/tvproject/ProjectSchema.h"
#include "tools/tvproject/SourceLayer.h"
#include "tools/tvproject/SqliteStore.h"

namespace tractview::tvproject {

using namespace gisfiles;

namespace fs = std::filesystem;

namespace {

// A value-map look-up table holds values 0 ... 200.
constexpr std::int64_t kMaxLookupRows = 201;

// Lower-cases each byte; names are compared this way because SQLite matches table and column names
// without regard to ASCII case.
std::string lower(std::string text) {
    for (char& c : text) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

class Checker {
  public:
    // A Checker serves one run: run moves findings_ out and leaves store_ pointing at a store that
    // no longer exists, which checkProject's use of a temporary respects.
    explicit Checker(const fs::path& dir) : dir_(dir) {}

    // A project folder that does not open gives a single finding, filed under the project file's
    // path. A missing database ends the run after the project-file checks.
    std::vector<Finding> run() {
        try {
            project_ = openProjectFolder(dir_);
        } catch (const ProjectError& e) {
            fault((dir_ / kProjectFileName).string(), "", e.what());
            return std::move(findings_);
        }
        checkProjectFile();
        std::error_code ec;
        if (!fs::is_regular_file(project_.database, ec)) {
            fault(project_.database.string(), "",
                  "the project database named by DefaultDb is missing");
            return std::move(findings_);
        }
        try {
            SqliteStore store(project_.database, SqliteStore::Mode::ReadOnly);
            // store_ points at this local store and is valid only inside this try block; every
            // check that uses it is called from here.
            store_ = &store;
            // Maps, views and layers are checked only when every table and required column exists,
            // since their queries name those columns.
            if (checkTables()) {
                checkMaps();
                checkViews();
                checkLayers();
            }
        } catch (const ProjectError& e) {
            // A ProjectError from opening or querying the database becomes one more fault and ends
            // the run; the findings so far are kept.
            fault(project_.database.string(), "", e.what());
        }
        return std::move(findings_);
    }

  private:
    // fault and warn differ only in the warning flag, which findingText prints as "warning: ".
    void fault(const std::string& file, const std::string& row, const std::string& message) {
        findings_.push_back({file, row, message, false});
    }
    void warn(const std::string& file, const std::string& row, const std::string& message) {
        findings_.push_back({file, row, message, true});
    }
    std::string db() const { return project_.database.string(); }

    void checkProjectFile() {
        const std::string file = project_.projectFile.string();
        const profile::IniFile ini(project_.projectFile);
        // The comparison is exact, so yes or YES also fails.
        if (ini.readString("Project", "Local") != "Yes") {
            fault(file, "[Project] Local",
                  "is not Yes: the viewer reads the data from the first CD-ROM drive, not "
                  "DataPath");
        }
        // An empty DataPath fails here, as does one that lacks the trailing backslash.
        if (project_.dataPath.empty() || !project_.dataPath.ends_with("\\")) {
            fault(file, "[Project] DataPath",
                  "'" + project_.dataPath +
                      "' does not end with a backslash: the viewer joins it to relative paths "
                      "without a separator");
        }
        std::error_code ec;
        // dataFile with an empty name gives the data folder itself. If the folder is missing, the
        // logo and manual checks are skipped, since they would fail only because of the folder.
        const fs::path data = dataFile(project_, "");
        if (!fs::is_directory(data, ec)) {
            fault(data.string(), "[Project] DataPath", "the data folder does not exist");
            return;
        }
        if (!fs::is_regular_file(dataFile(project_, kPrintLogo), ec)) {
            fault(dataFile(project_, kPrintLogo).string(), "",
                  "the print logo is missing: printing reports it as not valid");
        }
        // A missing manual is only a warning, unlike the print logo.
        if (!fs::is_regular_file(dataFile(project_, "documentation\\userman.html"), ec)) {
            warn(dataFile(project_, "documentation\\userman.html").string(), "",
                 "no user manual: start-up says so in a message");
        }
    }

    // Returns false when a table or a required column is missing. Optional columns are never
    // checked, and a missing table skips its column checks.
    bool checkTables() {
        bool whole = true;
        for (const auto& table : projectTables()) {
            if (!store_->hasTable(table.name)) {
                fault(db(), table.name, "the table is missing");
                whole = false;
                continue;
            }
            std::set<std::string> have;
            // The column list comes from a SELECT * over the table and is lower-cased, so LayerID
            // and LayerId match.
            for (const auto& name : store_->columnNames("SELECT * FROM " + quoteName(table.name))) {
                have.insert(lower(name));
            }
            for (const auto& column : table.columns) {
                if (!column.optional && !have.contains(lower(column.name))) {
                    fault(db(), table.name,
                          std::string("the column ") + column.name + " is missing");
                    whole = false;
                }
            }
        }
        return whole;
    }

    void checkPage(const SqlValue& html, const std::string& row) {
        // A null or empty Html means the row has no page. Otherwise the path is resolved under the
        // data folder like any other data file.
        if (isNull(html) || sqlText(html).empty()) {
            return;
        }
        const fs::path page = dataFile(project_, sqlText(html));
        std::error_code ec;
        if (!fs::is_regular_file(page, ec)) {
            fault(page.string(), row, "the description page is missing");
        }
    }

    void checkMaps() {
        // CoordSys is optional: when the column is absent the query selects NULL in its place, so
        // map[4] is null.
        const auto names = store_->columnNames("SELECT * FROM MapInfo");
        const bool namesSystems = std::any_of(names.begin(), names.end(), [](const std::string& n) {
            return lower(n) == "coordsys";
        });
        const auto maps =
            store_->query(std::string("SELECT MapId, MapName, DefaultViewId, Html, ") +
                          (namesSystems ? "CoordSys" : "NULL") + " FROM MapInfo");
        // With no maps, no per-map checks run, and neither do the map 1 and map 3 checks.
        if (maps.empty()) {
            fault(db(), "MapInfo",
                  "no maps: start-up stops with \"No Maps found in LayerInfo Table\"");
            return;
        }
        std::set<std::int64_t> ids;
        for (const auto& map : maps) {
            const std::int64_t id = sqlInteger(map[0]);
            ids.insert(id);
            const std::string row =
                "MapInfo MapId " + std::to_string(id) + " (" + sqlText(map[1]) + ")";
            checkPage(map[3], row);
            if (!sqlText(map[4]).empty() && !gisfiles::namesCoordinateSystem(sqlText(map[4]))) {
                fault(db(), row,
                      "CoordSys '" + sqlText(map[4]) +
                          "' names no coordinate system PROJ knows: the map does not load");
            }
            // A top-level view is one whose ParentViewId is 0.
            if (sqlInteger(store_->scalar(
                    "SELECT count(*) FROM ViewInfo WHERE MapId = ? AND ParentViewId = 0", {id})) ==
                0) {
                fault(db(), row, "the map has no top-level view: start-up stops");
            }
            // DefaultViewId must name a view whose MapId is this map; a view belonging to another
            // map counts as missing.
            if (sqlInteger(
                    store_->scalar("SELECT count(*) FROM ViewInfo WHERE ViewId = ? AND MapId = ?",
                                   {map[2], id})) == 0) {
                fault(db(), row, "DefaultViewId " + sqlText(map[2]) + " is not a view of this map");
            }
        }
        // A missing map 1 is a fault; a missing map 3 is only a warning.
        if (!ids.contains(1)) {
            fault(db(), "MapInfo", "no map 1: start-up opens map 1 unless the region is Alaska");
        }
        if (!ids.contains(3)) {
            warn(db(), "MapInfo", "no map 3: picking Alaska at start-up fails");
        }
    }

    // For each view: its parent must exist if it has one, and a top-level view's map must exist. A
    // leaf view, one that no other view names as parent, must list at least one layer that
    // LayerInfo holds; the join ignores rows for missing layers.
    void checkViews() {
        for (const auto& view :
             store_->query("SELECT ViewId, ViewName, ParentViewId, Html, MapId FROM ViewInfo")) {
            const std::int64_t id = sqlInteger(view[0]);
            const std::string row =
                "ViewInfo ViewId " + std::to_string(id) + " (" + sqlText(view[1]) + ")";
            checkPage(view[3], row);
            const std::int64_t parent = sqlInteger(view[2]);
            if (parent != 0 &&
                sqlInteger(store_->scalar("SELECT count(*) FROM ViewInfo WHERE ViewId = ?",
                                          {parent})) == 0) {
                fault(db(), row,
                      "the parent view " + std::to_string(parent) +
                          " does not exist: the view is never shown");
            }
            if (parent == 0 &&
                sqlInteger(store_->scalar("SELECT count(*) FROM MapInfo WHERE MapId = ?",
                                          {view[4]})) == 0) {
                fault(db(), row, "the map " + sqlText(view[4]) + " does not exist");
            }
            const bool leaf =
                sqlInteger(store_->scalar("SELECT count(*) FROM ViewInfo WHERE ParentViewId = ?",
                                          {id})) == 0;
            if (leaf && sqlInteger(store_->scalar(
                            "SELECT count(*) FROM ViewLayer b, LayerInfo c WHERE b.ViewId = ? AND "
                            "b.LayerId = c.LayerId",
                            {id})) == 0) {
                fault(db(), row, "the view lists no layers");
            }
        }
        // Separately, each ViewLayer row that names a missing view or layer is reported with both
        // ids.
        for (const auto& orphan : store_->query(
                 "SELECT ViewId, LayerId FROM ViewLayer WHERE LayerId NOT IN (SELECT LayerId FROM "
                 "LayerInfo) OR ViewId NOT IN (SELECT ViewId FROM ViewInfo)")) {
            fault(db(), "ViewLayer ViewId " + sqlText(orphan[0]) + " LayerId " + sqlText(orphan[1]),
                  "names a view or layer that does not exist");
        }
    }

    void checkLayers() {
        // Columns are looked up by lower-cased name, so col works whatever case the table uses.
        // The query appends one more column after *, the count of ViewLayer rows naming the layer,
        // so the indices in at still match and values.back() reads the count.
        const auto names = store_->columnNames("SELECT * FROM LayerInfo");
        std::map<std::string, std::size_t> at;
        for (std::size_t i = 0; i < names.size(); ++i) {
            at.emplace(lower(names[i]), i);
        }
        std::map<std::string, std::int64_t> seenNames;
        const auto rows = store_->query(
            "SELECT *, (SELECT count(*) FROM ViewLayer v WHERE v.LayerId = LayerInfo.LayerId) "
            "FROM LayerInfo ORDER BY DisplayOrder");
        // Rows come in DisplayOrder, so for layers named Roads and roads, the one later in that
        // order is reported, with the other's LayerId.
        for (const auto& values : rows) {
            const auto col = [&](const char* name) -> const SqlValue& {
                return values[at.at(lower(name))];
            };
            const std::int64_t id = sqlInteger(col("LayerId"));
            const std::string name = sqlText(col("LayerName"));
            const std::string row = "LayerInfo LayerId " + std::to_string(id) + " (" + name + ")";
            if (const auto [it, fresh] = seenNames.emplace(lower(name), id); !fresh) {
                fault(db(), row,
                      "the layer name is also that of layer " + std::to_string(it->second) +
                          ": loading the map stops there");
            }
            checkPage(col("Html"), row);
            // Only layers that some ViewLayer row names have their data checked; unused layers get
            // only the name and page checks.
            const bool used = sqlInteger(values.back()) > 0;
            if (used) {
                checkLayerData(col, row);
            }
        }
    }

    template <typename Col>
    void checkLayerData(const Col& col, const std::string& row) {
        std::error_code ec;
        // An out-of-range SymbolType is reported, but the checks go on.
        const std::int64_t symbolType = sqlInteger(col("SymbolType"));
        if (symbolType < 0 || symbolType > 4) {
            fault(db(), row,
                  "SymbolType " + std::to_string(symbolType) + " is not 0 to 4: nothing is drawn");
        }
        const std::string shapeFile = sqlText(col("ShapeFile"));
        if (shapeFile.empty()) {
            fault(db(), row, "ShapeFile is empty");
            return;
        }
        // A ShapePath with a drawing prefix, or one naming a server, leads to a table opened by
        // name instead of a file folder.
        const std::string shapePath = isNull(col("ShapePath")) ? "" : sqlText(col("ShapePath"));
        if (!drawingPrefix(shapePath).empty() || namesServer(shapePath)) {
            checkSourceLayer(shapePath, shapeFile, col, row);
            return;
        }
        // A null ShapePath means the project folder's data subfolder, not DataPath. Any other
        // value, empty text included, is resolved through DataPath.
        const fs::path folder =
            isNull(col("ShapePath")) ? fs::path(dir_ / "data") : dataFile(project_, shapePath);
        if (!fs::is_directory(folder, ec)) {
            fault(folder.string(), row, "the layer folder does not exist");
            return;
        }
        // SymbolType 4 is an image, so the shapefile naming rules do not apply.
        if (symbolType == 4) {
            checkImage(folder / shapeFile, row);
            return;
        }
        // The test is case-sensitive and expects the name to carry its extension.
        if (!shapeFile.ends_with("shp")) {
            fault(db(), row,
                  "ShapeFile " + shapeFile +
                      " does not end in shp (lower case): the viewer looks for " + shapeFile +
                      ".shp");
            return;
        }
        // The stem drops the last four characters, so roads.shp gives roads.
        const std::string stem = shapeFile.substr(0, shapeFile.size() - 4);
        const fs::path shp = folder / (stem + ".shp");
        if (!fs::is_regular_file(shp, ec)) {
            fault(shp.string(), row, "the shapefile is missing");
            return;
        }
        // A missing .shx or .dbf stops the check before any reading; a missing .prj is reported
        // but reading goes on.
        bool complete = true;
        for (const char* extension : {".shx", ".dbf"}) {
            if (!sidecar(folder, stem, extension)) {
                fault((folder / (stem + extension)).string(), row,
                      std::string("the shapefile has no ") + extension + " file");
                complete = false;
            }
        }
        if (!sidecar(folder, stem, ".prj")) {
            fault((folder / (stem + ".prj")).string(), row,
                  "no .prj: the layer's coordinate system is unknown");
        }
        if (!complete) {
            return;
        }
        try {
            // Any std::runtime_error from reading the shapefile, its records or its fields becomes
            // a fault on the .shp path.
            if (const std::string damage = unreadableRecords(shp); !damage.empty()) {
                fault(shp.string(), row, damage);
            }
            const fs::path dbf = folder / (stem + ".dbf");
            checkFields(dbf.string(), inspectVector(shp), shapefileValues(shp), col, row);
        } catch (const std::runtime_error& e) {
            fault(shp.string(), row, e.what());
        }
    }

    // A drawing table or a server layer, read as the viewer reads it.
    template <typename Col>
    void checkSourceLayer(const std::string& shapePath, const std::string& table, const Col& col,
                          const std::string& row) {
        std::error_code ec;
        // A drawing table's folder and file must exist before it is opened; server layers go
        // straight to the table.
        if (!drawingPrefix(shapePath).empty()) {
            const fs::path folder = drawingFolder(project_, shapePath);
            if (!fs::is_directory(folder, ec)) {
                fault(folder.string(), row, "the drawing folder does not exist");
                return;
            }
            if (!fs::is_regular_file(folder / table, ec)) {
                fault((folder / table).string(), row, "the drawing is missing");
                return;
            }
        }
        try {
            // The table opens by name and its fields are checked like a shapefile's, with messages
            // labelled by source.label().
            const SourceTable source(sourceName(project_, shapePath), table);
            checkFields(source.label(), source.source(), source.values(), col, row);
        } catch (const ProjectError& e) {
            fault(db(), row, e.what());
        }
    }

    // Without a world file, only that fault is reported; a georeferenced image without a
    // coordinate system gets the other fault.
    void checkImage(const fs::path& image, const std::string& row) {
        std::error_code ec;
        if (!fs::is_regular_file(image, ec)) {
            fault(image.string(), row, "the image is missing");
            return;
        }
        try {
            const ImageSource source = inspectImage(image);
            if (!source.georeferenced) {
                fault(image.string(), row,
                      "the image has no world file: it has no place on the map");
            } else if (!source.hasCrs) {
                fault(image.string(), row, "the image's coordinate system is unknown");
            }
        } catch (const LayerFileError& e) {
            fault(image.string(), row, e.what());
        }
    }

    // The fields the row names, in the table `dbf` names in messages.
    template <typename Col>
    void checkFields(const std::string& dbf, const VectorSource& source, const LayerValues& values,
                     const Col& col, const std::string& row) {
        // need reads the named LayerInfo column. An empty value gives nullopt with no finding; a
        // field the table lacks gives a fault and nullopt; otherwise it returns the field found.
        const auto need = [&](const char* column,
                              const std::string& why) -> std::optional<SourceField> {
            const std::string field = sqlText(col(column));
            if (field.empty()) {
                return std::nullopt;
            }
            const auto found = findField(source, field);
            if (!found) {
                fault(dbf, row,
                      std::string(column) + " " + field + " is not a field of the table" + why);
            }
            return found;
        };
        if (const auto id = need("IdField", "")) {
            // repeats counts records after the first holder of a value, so the values A, A, B, A
            // give 2.
            const long long repeats = values.repeats(id->name);
            if (repeats > 0) {
                fault(dbf, row,
                      "IdField " + id->name + " is not unique: " + std::to_string(repeats) +
                          " records repeat a value, so a selection lists them more than once");
            }
        }
        need("LabelField", "");
        need("HotLinkField", "");
        // The rendering modes take precedence in this order: labels, then value map, then class
        // breaks. Only the mode in force has its field checked.
        const bool labels = sqlInteger(col("LabelRendered")) != 0;
        const bool valueMap = !labels && sqlInteger(col("ValueMapRendered")) != 0;
        const bool classes = !labels && !valueMap && sqlInteger(col("ClassBreakRendered")) != 0;
        // Checked before the mode test, so a text-only layer is checked even when no rendering
        // mode is set.
        if (sqlInteger(col("SymbolType")) == 3 && !findField(source, "Text")) {
            fault(dbf, row, "a text-only layer draws its field Text, which the table lacks");
        }
        if (!labels && !valueMap && !classes) {
            return;
        }
        const std::string what = labels ? "labels" : valueMap ? "value map" : "class breaks";
        // need stays silent on an empty column, so an empty RenderFieldName is reported here
        // instead.
        if (sqlText(col("RenderFieldName")).empty()) {
            fault(db(), row, "the " + what + " need RenderFieldName");
            return;
        }
        const auto field = need("RenderFieldName", " (" + what + ")");
        // need has already reported a field the table lacks, so only a found field of a
        // non-numeric kind gets this fault.
        if (classes && field && field->kind != FieldKind::Integer &&
            field->kind != FieldKind::Real) {
            fault(dbf, row, "class breaks need a numeric field; " + field->name + " is not");
        }
        // NumBreaks at or below 0 is a fault only on point layers.
        if (classes && sqlInteger(col("NumBreaks")) <= 0 && source.shape == ShapeKind::Point) {
            fault(db(), row, "NumBreaks must be above 0 for a point layer");
        }
        if (valueMap) {
            // vectorDrawing writes both columns when it makes a value map for the same reason.
            if (isNull(col("SymbolSize")) || isNull(col("SymbolStyle"))) {
                fault(db(), row, "a value map needs SymbolSize and SymbolStyle");
            }
            checkLookup(sqlText(col("ValueMapLut")), sqlText(col("RenderFieldName")), row);
        }
    }

    // An empty table name passes. Otherwise the table must exist, must have color, the rendered
    // field and Style columns in any case, and must hold at most kMaxLookupRows rows; each missing
    // column is its own fault.
    void checkLookup(const std::string& table, const std::string& field, const std::string& row) {
        if (table.empty()) {
            return;  // the values are read from the layer
        }
        if (!store_->hasTable(table)) {
            fault(db(), row, "the look-up table " + table + " is missing");
            return;
        }
        std::set<std::string> have;
        for (const auto& name : store_->columnNames("SELECT * FROM " + quoteName(table))) {
            have.insert(lower(name));
        }
        for (const std::string& column : {std::string("color"), field, std::string("Style")}) {
            if (!have.contains(lower(column))) {
                fault(db(), row, "the look-up table " + table + " has no column " + column);
            }
        }
        // 202 rows or more is a fault; exactly 201 passes.
        const auto count = sqlInteger(store_->scalar("SELECT count(*) FROM " + quoteName(table)));
        if (count > kMaxLookupRows) {
            fault(db(), row,
                  "the look-up table " + table + " has " + std::to_string(count) +
                      " rows; at most 201 load");
        }
    }

    // project_ is set by run from openProjectFolder, and store_ is set only while run holds the
    // database open.
    fs::path dir_;
    ProjectFolder project_;
    SqliteStore* store_ = nullptr;
    std::vector<Finding> findings_;
};

}  // namespace

// Each call builds a fresh Checker, so findings never carry over between projects.
std::vector<Finding> checkProject(const fs::path& dir) {
    return Checker(dir).run();
}

// The row part is left out when empty: "project.db: MapInfo: warning: no map 3: ..." with a row,
// "path: message" without one.
std::string findingText(const Finding& finding) {
    return finding.file + ": " + (finding.row.empty() ? "" : finding.row + ": ") +
           (finding.warning ? "warning: " : "") + finding.message;
}

}  // namespace tractview::tvproject
