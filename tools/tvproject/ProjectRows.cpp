/*
 * Resolves the names or ids a user types to row keys of the project database, and keeps keys
 * consistent when one changes. Each lookup first matches the name exactly; only when no row has
 * that name is the text read as a number and matched against the id. The find functions take the
 * first match and the require functions throw when there is none, while view lookups also throw
 * when a name is shared. renameKey rewrites a key together with every column that refers to it.
 */
#include "tools/tvproject/ProjectRows.h"

#include <cerrno>
#include <cstdlib>

#include "tools/tvproject/ProjectError.h"

namespace tractview::tvproject {

namespace {

// Accepts only a whole decimal number that fills the text: "12" and "-3" pass, while "12a", "" and
// values beyond the 64-bit range give nothing.
std::optional<std::int64_t> numberOf(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

// The ids of rows named `nameOrId`, or of the row with that id when none is so named.
std::vector<std::int64_t> matching(SqliteStore& store, const std::string& byName,
                                   const std::string& byId, SqlRow parameters,
                                   const std::string& nameOrId) {
    // The name is appended after the caller's fixed parameters, matching the order of the
    // placeholders in each query.
    SqlRow withName = parameters;
    withName.push_back(nameOrId);
    std::vector<std::int64_t> ids;
    for (const auto& row : store.query(byName, withName)) {
        ids.push_back(sqlInteger(row[0]));
    }
    // Ids are tried only when no row has the name, so a layer named "5" hides the layer whose id
    // is 5.
    if (ids.empty()) {
        if (const auto number = numberOf(nameOrId)) {
            parameters.push_back(*number);
            for (const auto& row : store.query(byId, parameters)) {
                ids.push_back(sqlInteger(row[0]));
            }
        }
    }
    return ids;
}

std::int64_t exactlyOne(const std::vector<std::int64_t>& ids, const std::string& what,
                        const std::string& nameOrId) {
    if (ids.empty()) {
        throw ProjectError("no " + what + " " + nameOrId);
    }
    if (ids.size() > 1) {
        throw ProjectError("several " + what + "s are called " + nameOrId + "; give the id");
    }
    return ids.front();
}

}  // namespace

std::optional<std::int64_t> findMapId(SqliteStore& store, const std::string& nameOrId) {
    const auto ids = matching(store, "SELECT MapId FROM MapInfo WHERE MapName = ?",
                              "SELECT MapId FROM MapInfo WHERE MapId = ?", {}, nameOrId);
    // When several maps share a name, the first row the query returns is taken.
    return ids.empty() ? std::nullopt : std::optional(ids.front());
}

std::optional<std::int64_t> findLayerId(SqliteStore& store, const std::string& nameOrId) {
    const auto ids = matching(store, "SELECT LayerId FROM LayerInfo WHERE LayerName = ?",
                              "SELECT LayerId FROM LayerInfo WHERE LayerId = ?", {}, nameOrId);
    return ids.empty() ? std::nullopt : std::optional(ids.front());
}

std::int64_t requireMap(SqliteStore& store, const std::string& nameOrId) {
    const auto id = findMapId(store, nameOrId);
    if (!id) {
        throw ProjectError("no map " + nameOrId);
    }
    return *id;
}

std::int64_t requireLayer(SqliteStore& store, const std::string& nameOrId) {
    const auto id = findLayerId(store, nameOrId);
    if (!id) {
        throw ProjectError("no layer " + nameOrId);
    }
    return *id;
}

// View names repeat across maps, so the map narrows the search; two views of one map with the same
// name are still refused by exactlyOne.
std::int64_t requireView(SqliteStore& store, std::int64_t mapId, const std::string& nameOrId) {
    return exactlyOne(
        matching(store, "SELECT ViewId FROM ViewInfo WHERE MapId = ? AND ViewName = ?",
                 "SELECT ViewId FROM ViewInfo WHERE MapId = ? AND ViewId = ?", {mapId}, nameOrId),
        "view of map " + std::to_string(mapId), nameOrId);
}

// A name shared by views of different maps throws, while a number that is no view name still finds
// the view by its id.
std::int64_t requireAnyView(SqliteStore& store, const std::string& nameOrId) {
    return exactlyOne(matching(store, "SELECT ViewId FROM ViewInfo WHERE ViewName = ?",
                               "SELECT ViewId FROM ViewInfo WHERE ViewId = ?", {}, nameOrId),
                      "view", nameOrId);
}

bool hasSubViews(SqliteStore& store, std::int64_t viewId) {
    return sqlInteger(
               store.scalar("SELECT count(*) FROM ViewInfo WHERE ParentViewId = ?", {viewId})) > 0;
}

// The map's views that no row names as a parent, in id order.
std::vector<std::int64_t> leafViews(SqliteStore& store, std::int64_t mapId) {
    std::vector<std::int64_t> ids;
    for (const auto& row :
         store.query("SELECT ViewId FROM ViewInfo v WHERE MapId = ? AND NOT EXISTS "
                     "(SELECT 1 FROM ViewInfo s WHERE s.ParentViewId = v.ViewId) ORDER BY ViewId",
                     {mapId})) {
        ids.push_back(sqlInteger(row[0]));
    }
    return ids;
}

// Only MapInfo, ViewInfo and LayerInfo are handled; any other table name changes nothing.
void renameKey(SqliteStore& store, const std::string& table, std::int64_t from,
               const SqlValue& to) {
    if (isNull(to)) {
        throw ProjectError("a key cannot be null");
    }
    // The parameters are the new key, then the old key, the order every UPDATE below expects.
    const SqlRow both{to, std::int64_t(from)};
    if (table == "MapInfo") {
        store.execute("UPDATE MapInfo SET MapId = ? WHERE MapId = ?", both);
        // A map's key is also stored in ViewInfo.MapId.
        store.execute("UPDATE ViewInfo SET MapId = ? WHERE MapId = ?", both);
    } else if (table == "ViewInfo") {
        // A view key appears as the view's own id, as the parent of its sub-views, in ViewLayer
        // and as a map's DefaultViewId, and all four are rewritten.
        store.execute("UPDATE ViewInfo SET ViewId = ? WHERE ViewId = ?", both);
        store.execute("UPDATE ViewInfo SET ParentViewId = ? WHERE ParentViewId = ?", both);
        store.execute("UPDATE ViewLayer SET ViewId = ? WHERE ViewId = ?", both);
        store.execute("UPDATE MapInfo SET DefaultViewId = ? WHERE DefaultViewId = ?", both);
    } else if (table == "LayerInfo") {
        store.execute("UPDATE LayerInfo SET LayerId = ? WHERE LayerId = ?", both);
        // A layer key appears in LayerInfo and in ViewLayer.
        store.execute("UPDATE ViewLayer SET LayerId = ? WHERE LayerId = ?", both);
    }
}

}  // namespace tractview::tvproject
