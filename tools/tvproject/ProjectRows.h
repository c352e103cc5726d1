// Finding the rows of a project by the names or ids a user gives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/tvproject/ProjectFolder.h"
#include "tools/tvproject/SqliteStore.h"

namespace tractview::tvproject {

// An open project: its folder and its database, read-write.
struct ProjectSession {
    explicit ProjectSession(const std::filesystem::path& dir,
                            SqliteStore::Mode mode = SqliteStore::Mode::OpenExisting)
        : folder(openProjectFolder(dir)), store(folder.database, mode) {}
    ProjectFolder folder;
    SqliteStore store;
};

// A name matches exactly; a text that is no name but a number matches the id.
std::optional<std::int64_t> findMapId(SqliteStore& store, const std::string& nameOrId);
std::optional<std::int64_t> findLayerId(SqliteStore& store, const std::string& nameOrId);

// The same, throwing ProjectError when there is no such row.
std::int64_t requireMap(SqliteStore& store, const std::string& nameOrId);
std::int64_t requireLayer(SqliteStore& store, const std::string& nameOrId);
// A view of the map `mapId` (view names repeat from map to map).
std::int64_t requireView(SqliteStore& store, std::int64_t mapId, const std::string& nameOrId);
// A view of any map; a name used by views of two maps is refused.
std::int64_t requireAnyView(SqliteStore& store, const std::string& nameOrId);

bool hasSubViews(SqliteStore& store, std::int64_t viewId);
// The views of a map that list layers: those without sub-views.
std::vector<std::int64_t> leafViews(SqliteStore& store, std::int64_t mapId);

// Gives a map, view or layer a new key, and every row that refers to it.
void renameKey(SqliteStore& store, const std::string& table, std::int64_t from, const SqlValue& to);

}  // namespace tractview::tvproject
