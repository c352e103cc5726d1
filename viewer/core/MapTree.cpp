/*
 * Reads MapInfo and ViewInfo rows into tree nodes plus map and view records. The constructor walks
 * each map in DisplayOrder, then its top-level views, then their sub-views recursively.
 * currentMap_ is set before a map's views are read, so each new view takes it as ParentMap. Leaf
 * views get their layer names from ViewLayer joined to LayerInfo. Nodes are appended parent before
 * child. map, view and htmlOfNode look records up afterwards.
 */
#include "viewer/core/MapTree.h"

#include <algorithm>

#include "platform/projectdb/Database.h"
#include "platform/projectdb/SqlText.h"
#include "viewer/core/AppError.h"
#include "viewer/core/Resources.h"
#include "viewer/core/RowReader.h"

namespace tractview::core {

namespace {

// A view that names itself or an ancestor as parent would otherwise nest for ever.
constexpr int kMaxViewDepth = 64;

}  // namespace

MapTree::MapTree(projectdb::Database& db, LoadMessages& messages) : db_(db) {
    // The root comes first, so each later node's parent key is already in the list.
    nodes_.push_back({"root", "", LoadResString(res::TreeRoot), true});

    projectdb::RecordSet maps = openRecords(db_, "Select * From MapInfo order by DisplayOrder");
    // With no map rows the constructor throws, and no tree is made.
    if (maps.eof()) {
        throw AppError(34543, "No Maps found in LayerInfo Table");
    }
    for (; !maps.eof(); maps.moveNext()) {
        const RowReader row(maps);
        auto map = std::make_shared<cMapInfo>();
        map->MapId = row.integer("MapId");
        map->MapName = row.text("MapName");
        map->Html = row.text("Html");
        map->DefaultViewId = row.integer("DefaultViewId");
        // Older project databases have no such column.
        map->CoordSys = maps.hasField("CoordSys") ? row.text("CoordSys") : std::string();
        // Map 7 gets the key "7M", and its top-level views hang under it.
        const std::string key = std::to_string(map->MapId) + "M";
        nodes_.push_back({key, "root", map->MapName, true});
        maps_.push_back(map);
        currentMap_ = map;  // the views read next belong to it
        addMapViews(map->MapId, key, messages);
    }
}

std::shared_ptr<cViewInfo> MapTree::viewFromRow(const RowReader& row) const {
    auto view = std::make_shared<cViewInfo>();
    view->ViewId = row.integer("ViewId");
    view->ViewName = row.text("ViewName");
    view->Html = row.text("Html");
    view->ParentMap = currentMap_;
    return view;
}

void MapTree::addMapViews(long mapId, const std::string& mapNodeKey, LoadMessages& messages) {
    projectdb::RecordSet views = openRecords(
        db_, "Select * From ViewInfo Where ParentViewId = 0 and MapId = " + std::to_string(mapId) +
                 " Order By DisplayOrder");
    // Each map needs at least one top-level view; otherwise the whole load throws.
    if (views.eof()) {
        throw AppError(43454, "No views found for Map: " + std::to_string(mapId));
    }
    for (; !views.eof(); views.moveNext()) {
        const auto view = viewFromRow(RowReader(views));
        views_.push_back(view);
        addViewNode(view->ViewId, view->ViewName, mapNodeKey, 0, messages);
    }
}

void MapTree::addViewNode(long viewId, const std::string& viewName, const std::string& parentKey,
                          int depth, LoadMessages& messages) {
    // Depth is 0 at top-level views, so 65 levels pass and the 66th throws.
    if (depth > kMaxViewDepth) {
        throw AppError(28, "Views nested too deeply at view: " + std::to_string(viewId));
    }
    const std::string key = std::to_string(viewId) + "V";
    nodes_.push_back({key, parentKey, viewName, false});

    projectdb::RecordSet subViews = openRecords(
        db_, "Select distinct * From ViewInfo Where ParentViewId = " + std::to_string(viewId));
    // Sub-views are read in full first, so an empty result marks a leaf before any recursion
    // starts. Each one is added to views_ even when its id was read before.
    std::vector<std::shared_ptr<cViewInfo>> children;
    for (; !subViews.eof(); subViews.moveNext()) {
        children.push_back(viewFromRow(RowReader(subViews)));
        views_.push_back(children.back());
    }
    // Only leaf views get layer names; a view with sub-views keeps colLayers empty.
    if (children.empty()) {
        addViewLayerNames(viewId, messages);
        return;
    }
    for (const auto& child : children) {
        addViewNode(child->ViewId, child->ViewName, key, depth + 1, messages);
    }
}

void MapTree::addViewLayerNames(long viewId, LoadMessages& messages) {
    // Declared outside the try so the message can name the last layer read. It is empty when the
    // failure comes before the first row.
    std::string layerName;
    try {
        const auto target = view(viewId);
        projectdb::RecordSet layers = openRecords(
            db_, " Select c.LayerId,c.LayerName from ViewLayer b, LayerInfo c  Where b.ViewId = " +
                     std::to_string(viewId) +
                     " and b.LayerId = c.LayerId  Order By c.DisplayOrder");
        // This is reported rather than fatal: the catch below turns it into a message and loading
        // goes on.
        if (layers.eof()) {
            throw AppError(234, "No layers found for ViewId = " + std::to_string(viewId));
        }
        for (; !layers.eof(); layers.moveNext()) {
            layerName = RowReader(layers).text("LayerName");
            auto& names = target->colLayers;
            // Names are compared with projectdb::sameName, not ==, so rows that match under it
            // count as duplicates.
            const bool known = std::any_of(names.begin(), names.end(), [&](const auto& n) {
                return projectdb::sameName(n, layerName);
            });
            if (known) {
                // A duplicate stops the rest of this view's layers; the names added before it
                // stay.
                throw AppError(err::DuplicateKey,
                               "This key is already associated with an element of this "
                               "collection");
            }
            names.push_back(layerName);
        }
    } catch (const AppError& e) {
        // View 9 without layers gives "Error: 234\r\nNo layers found for ViewId = 9\r\nFor layer "
        // with an empty layer name. Only AppError is caught here; other exceptions leave the
        // constructor.
        messages.push_back({layerName, "Error: " + std::to_string(e.number()) + "\r\n" + e.what() +
                                           "\r\n" + "For layer " + layerName});
    }
}

std::shared_ptr<cMapInfo> MapTree::map(long id) const {
    // A linear search in reading order.
    for (const auto& m : maps_) {
        if (m->MapId == id) {
            return m;
        }
    }
    throw AppError(err::InvalidCall, "Invalid procedure call or argument");
}

std::shared_ptr<cViewInfo> MapTree::view(long id) const {
    // A view id read twice (a sub-view listed under two parents) keeps its first record.
    for (const auto& v : views_) {
        if (v->ViewId == id) {
            return v;
        }
    }
    throw AppError(err::InvalidCall, "Invalid procedure call or argument");
}

std::string MapTree::htmlOfNode(const std::string& key) const {
    // A key shorter than two characters cannot hold both an id and a kind letter. "root" passes
    // this test but matches neither letter below.
    if (key.size() < 2) {
        return {};
    }
    // strtol stops at the kind letter: "12V" gives 12.
    const long id = std::strtol(key.c_str(), nullptr, 10);
    try {
        // The AppError of an unknown id is swallowed, so a stale key gives an empty page.
        if (key.back() == 'M') {
            return map(id)->Html;
        }
        if (key.back() == 'V') {
            return view(id)->Html;
        }
    } catch (const AppError&) {
    }
    return {};
}

long MapTree::regionMapId(const std::string& regionName) {
    // The comparison is exact and case-sensitive: only "Alaska" gives 3.
    return regionName == "Alaska" ? 3 : 1;
}

}  // namespace tractview::core
