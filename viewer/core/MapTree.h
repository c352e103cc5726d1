// The map/view tree: the maps of the project database, their views and
// sub-views of any depth, and the layer names of each leaf view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/core/LoadMessages.h"
#include "viewer/core/MapRecords.h"

namespace tractview::projectdb {
class Database;
}

namespace tractview::core {

// A node of the tree as the tree page shows it. Keys: "root", map id + "M",
// view id + "V"; the first character is the kind, the rest the id.
struct TreeNode {
    std::string key;
    std::string parentKey;  // empty for the root
    std::string text;
    bool expanded = false;
};

class MapTree {
  public:
    // Reads the maps and views (FillMapTree without opening a map). Throws
    // AppError 34543 when there is no map, 43454 when a map has no top-level view,
    // and AppError for a database text that fails. A leaf view whose layers cannot
    // be read keeps the names read before; its message is appended to `messages`,
    // in order, also when a later error throws. Shows nothing.
    MapTree(projectdb::Database& db, LoadMessages& messages);

    const std::vector<TreeNode>& nodes() const { return nodes_; }
    const std::vector<std::shared_ptr<cMapInfo>>& Maps() const { return maps_; }
    const std::vector<std::shared_ptr<cViewInfo>>& Views() const { return views_; }

    // By decimal id; AppError 5 when there is none (a collection's "not found").
    std::shared_ptr<cMapInfo> map(long id) const;
    std::shared_ptr<cViewInfo> view(long id) const;

    // The description page of a node: its map's or view's Html; empty for the root.
    std::string htmlOfNode(const std::string& key) const;

    // "3" for Alaska, else "1".
    static long regionMapId(const std::string& regionName);

  private:
    void addMapViews(long mapId, const std::string& mapNodeKey, LoadMessages& messages);
    void addViewNode(long viewId, const std::string& viewName, const std::string& parentKey,
                     int depth, LoadMessages& messages);
    void addViewLayerNames(long viewId, LoadMessages& messages);
    std::shared_ptr<cViewInfo> viewFromRow(const class RowReader& row) const;

    projectdb::Database& db_;
    std::vector<TreeNode> nodes_;
    std::vector<std::shared_ptr<cMapInfo>> maps_;
    std::vector<std::shared_ptr<cViewInfo>> views_;
    std::shared_ptr<cMapInfo> currentMap_;
};

}  // namespace tractview::core
