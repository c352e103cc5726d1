/*
 * Prints a project as indented text: each map in DisplayOrder, the tree of its views below it,
 * and, for each view without sub-views, the layers it shows with their file and how they are
 * drawn. Layers that have a shape file but are used by no view are listed at the end. Views are
 * walked recursively through ParentViewId, with two more spaces of indent per level.
 */
#include "tools/tvproject/ProjectListing.h"

#include <string>

#include "tools/tvproject/ProjectRows.h"

namespace tractview::tvproject {

namespace {

// Bounds the recursion of listViews, so a ParentViewId cycle cannot recurse without end.
constexpr int kMaxDepth = 64;  // a view that is its own ancestor stops here

// Precedence: SymbolType 4 wins, then labels, value map and class breaks in that order, then the
// plain symbol type. Example: SymbolType 2 with ValueMapRendered 1 and RenderFieldName "Owner"
// gives "value map of Owner".
std::string drawingOf(const SqlRow& layer) {
    // columns: SymbolType, LabelRendered, ValueMapRendered, ClassBreakRendered, RenderFieldName
    const std::string field = sqlText(layer[4]);
    if (sqlInteger(layer[0]) == 4) {
        return "image";
    }
    if (sqlInteger(layer[1])) {
        return "labels of " + field;
    }
    if (sqlInteger(layer[2])) {
        return "value map of " + field;
    }
    if (sqlInteger(layer[3])) {
        return "class breaks of " + field;
    }
    static const char* const kinds[] = {"marker", "line", "fill", "text only"};
    const auto type = sqlInteger(layer[0]);
    // Types outside 0 to 3 are printed by number, as in "symbol type 7".
    return type >= 0 && type < 4 ? kinds[type] : "symbol type " + std::to_string(type);
}

void listViews(SqliteStore& store, std::int64_t mapId, std::int64_t parentId,
               std::int64_t defaultView, int depth, std::ostream& out) {
    if (depth > kMaxDepth) {
        return;
    }
    // At depth 0, views are indented by 2 spaces and their layers by 4; each deeper level adds 2.
    const std::string indent(std::size_t(2 * depth + 2), ' ');
    // Top-level views are the map's views with ParentViewId 0, in DisplayOrder; sub-views are
    // found by parent alone, in the order the database returns them.
    const auto views =
        parentId == 0 ? store.query(
                            "SELECT ViewId, ViewName FROM ViewInfo WHERE MapId = ? AND "
                            "ParentViewId = 0 ORDER BY DisplayOrder",
                            {mapId})
                      : store.query("SELECT ViewId, ViewName FROM ViewInfo WHERE ParentViewId = ?",
                                    {parentId});
    for (const auto& view : views) {
        const std::int64_t viewId = sqlInteger(view[0]);
        out << indent << "view " << viewId << " " << sqlText(view[1])
            << (viewId == defaultView ? " (default)" : "") << "\n";
        // A view with sub-views lists its children instead of layers, the same rule leafViews uses
        // to pick the views that list layers.
        if (hasSubViews(store, viewId)) {
            listViews(store, mapId, viewId, defaultView, depth + 1, out);
            continue;
        }
        for (const auto& layer :
             store.query("SELECT c.LayerId, c.LayerName, b.Visible, c.ShapePath, c.ShapeFile, "
                         "c.SymbolType, c.LabelRendered, c.ValueMapRendered, c.ClassBreakRendered, "
                         "c.RenderFieldName FROM ViewLayer b, LayerInfo c WHERE b.ViewId = ? AND "
                         "b.LayerId = c.LayerId ORDER BY c.DisplayOrder",
                         {viewId})) {
            // The file is ShapePath and ShapeFile joined by a backslash, or ShapeFile alone when
            // ShapePath is empty; Visible 0 adds "(hidden)".
            out << indent << "  layer " << sqlInteger(layer[0]) << " " << sqlText(layer[1])
                << (sqlInteger(layer[2]) ? "" : " (hidden)") << ": " << sqlText(layer[3])
                << (sqlText(layer[3]).empty() ? "" : "\\") << sqlText(layer[4]) << ", "
                << drawingOf({layer[5], layer[6], layer[7], layer[8], layer[9]}) << "\n";
        }
    }
}

}  // namespace

void listProject(const std::filesystem::path& dir, std::ostream& out) {
    // The database is opened read-only, so listing never changes it.
    ProjectSession session(dir, SqliteStore::Mode::ReadOnly);
    SqliteStore& store = session.store;
    out << "project " << session.folder.projectFile.string() << "\n"
        << "database " << session.folder.defaultDb << ", data " << session.folder.dataPath << "\n";
    for (const auto& map :
         store.query("SELECT MapId, MapName, DefaultViewId FROM MapInfo ORDER BY DisplayOrder")) {
        const std::int64_t mapId = sqlInteger(map[0]);
        // Map 1 and map 3 are the maps that start-up opens.
        const char* opens = mapId == 1   ? " (opens at start-up)"
                            : mapId == 3 ? " (opens at start-up for Alaska)"
                                         : "";
        out << "map " << mapId << " " << sqlText(map[1]) << opens << "\n";
        listViews(store, mapId, 0, sqlInteger(map[2]), 0, out);
    }
    // Layers with a ShapeFile but no ViewLayer row; layers with a null ShapeFile are not reported.
    const auto unused = store.query(
        "SELECT LayerId, LayerName FROM LayerInfo WHERE ShapeFile IS NOT NULL AND LayerId NOT IN "
        "(SELECT LayerId FROM ViewLayer) ORDER BY DisplayOrder");
    for (const auto& layer : unused) {
        out << "layer " << sqlInteger(layer[0]) << " " << sqlText(layer[1]) << " is in no view\n";
    }
}

}  // namespace tractview::tvproject
