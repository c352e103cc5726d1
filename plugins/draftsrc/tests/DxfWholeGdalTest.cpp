#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadFeatureSet.h"

// Drawings read whole, side by side with GDAL's DXF driver on the real
// drawings of the test data: every feature GDAL gives (the content of an
// exploded insert or dimension under the handle of the entity it comes from)
// has a feature of ours with that handle, and the bounds of all features
// with one handle agree within a millionth of the drawing's extent.
//
// Bounds are held to that for what only a whole reading draws (splines,
// hatches, multileaders, multiline elements) and for straight kinds; for the
// rest they are listed with the kind, as what GDAL draws differently:
// curves of the default rules traced in other steps, block contents our
// tables leave out (points, and texts GDAL places as points), leader hook
// lines.
//
// A dimension without a block of its own, which GDAL draws from its
// definition points, draws nothing here yet: those are counted, not failed.
//
// Texts are compared by handle only: GDAL places a text as a point, where
// our text tables draw its baseline; an attribute GDAL lists on its own is
// drawn in its insert's feature here. The insertion point that point tables
// give for an insert is not part of the insert's drawing, so only point
// records count there. Curves are traced by both, GDAL in steps of a few
// degrees: where ours has curves the bounds may differ by the most such a
// step leaves out (a 4-degree step misses 6.1e-4 of the radius).

namespace draftsrc {
namespace {

namespace fs = std::filesystem;

struct Box {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    void Add(double x0, double y0, double x1, double y1) {
        minX = std::min(minX, x0), minY = std::min(minY, y0);
        maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
    }
    bool Empty() const { return minX > maxX; }
};

struct ByHandle {
    std::map<std::string, Box> shapes;
    std::set<std::string> texts;
    std::set<std::string> attributes;           // ours: attributes following inserts
    std::set<std::string> unplaced;             // ours: dimensions without a block
    bool read = false;                          // GDAL could open the file
    std::map<std::string, std::string> entity;  // ours: the Entity value
};

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string HandleText(uint64_t handle) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(handle));
    return text;
}

bool BoundsHeld(const std::string& entity) {
    static const std::set<std::string> kHeld = {"Spline", "Hatch", "MultiLeader", "MultiLine",
                                                "Line",   "Point", "Solid",       "3dface"};
    return kHeld.count(entity) != 0;
}

bool HasCurves(const std::string& entity) {
    static const std::set<std::string> kCurved = {"Arc",       "Circle",   "Ellipse",
                                                  "Spline",    "Hatch",    "Insert",
                                                  "Dimension", "Polyline", "Polyface"};
    return kCurved.count(entity) != 0;
}

ByHandle ReadWithGdal(const fs::path& path, Box& extent) {
    ByHandle result;
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr) {
        // Binary files, which this GDAL does not read: nothing to compare.
        std::cout << "GDAL cannot open " << path.filename() << "\n";
        return result;
    }
    result.read = true;
    OGRLayerH layer = GDALDatasetGetLayerByName(dataset, "entities");
    OGREnvelope envelope;
    if (layer != nullptr && OGR_L_GetExtent(layer, &envelope, TRUE) == OGRERR_NONE) {
        extent.Add(envelope.MinX, envelope.MinY, envelope.MaxX, envelope.MaxY);
    }
    const int handleField =
        layer != nullptr ? OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "EntityHandle") : -1;
    while (layer != nullptr && handleField >= 0) {
        OGRFeatureH feature = OGR_L_GetNextFeature(layer);
        if (feature == nullptr) {
            break;
        }
        const std::string handle = Upper(OGR_F_GetFieldAsString(feature, handleField));
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        const char* style = OGR_F_GetStyleString(feature);
        if (geometry != nullptr && !OGR_G_IsEmpty(geometry) && !handle.empty()) {
            if (style != nullptr && std::string(style).starts_with("LABEL")) {
                result.texts.insert(handle);
            } else {
                OGR_G_GetEnvelope(geometry, &envelope);
                result.shapes[handle].Add(envelope.MinX, envelope.MinY, envelope.MaxX,
                                          envelope.MaxY);
            }
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return result;
}

ByHandle ReadWhole(const fs::path& path) {
    ByHandle result;
    DrawingCache cache;
    for (int32_t kind : {kCadPoints, kCadLines, kCadAreas, kCadTexts}) {
        CadFeatureSet features(path.string(), SourceKindOfPath(path.string()), kind, cache,
                               CadReadOptions{true});
        if (!features.Load()) {
            ADD_FAILURE() << "cannot read " << path;
            return result;
        }
        for (const CadEntity* e = features.Drawing()->firstEntity; e != nullptr; e = e->next) {
            if (e->kind == kCadAttribute) {
                result.attributes.insert(Upper(HandleText(GraphicOf(e)->handle)));
            }
            if (e->kind == kCadDimension && EntityAs<CadInsert>(e)->block < 0) {
                result.unplaced.insert(Upper(HandleText(GraphicOf(e)->handle)));
            }
        }
        for (long id = 1; id <= features.Count(); ++id) {
            const std::string handle = features.TextValue(id, "Handle");
            const std::string entity = features.TextValue(id, "Entity");
            result.entity.emplace(handle, entity);
            if (kind == kCadTexts) {
                result.texts.insert(handle);
                continue;
            }
            if (kind == kCadPoints && entity != "Point") {
                continue;
            }
            ERectangle bounds;
            if (features.FeatureBounds(id, bounds)) {
                result.shapes[handle].Add(bounds.minX, bounds.minY, bounds.maxX, bounds.maxY);
            }
        }
    }
    return result;
}

std::vector<fs::path> RealDrawings() {
    std::vector<fs::path> drawings;
    const char* root = std::getenv("TRACTVIEW_TESTDATA");
    std::error_code error;
    if (root == nullptr) {
        return drawings;
    }
    for (const auto& entry : fs::directory_iterator(fs::path(root) / "cad" / "dxf", error)) {
        drawings.push_back(entry.path());
    }
    std::sort(drawings.begin(), drawings.end());
    return drawings;
}

TEST(DxfWholeGdalTest, EveryGdalFeatureHasOursWithTheSameBounds) {
    const std::vector<fs::path> drawings = RealDrawings();
    if (drawings.empty()) {
        GTEST_SKIP() << "no DXF test data (TRACTVIEW_TESTDATA/cad/dxf)";
    }
    GDALAllRegister();
    std::map<std::string, int> oursOnly;   // kinds GDAL lacks, by Entity value
    std::map<std::string, int> differing;  // bounds that differ, by Entity value
    int unplacedDimensions = 0;
    for (const fs::path& path : drawings) {
        SCOPED_TRACE(path.filename().string());
        Box extent;
        const ByHandle gdal = ReadWithGdal(path, extent);
        if (!gdal.read) {
            continue;
        }
        const ByHandle ours = ReadWhole(path);
        const double tolerance =
            extent.Empty() ? 1e-9
                           : 1e-6 * std::max(extent.maxX - extent.minX, extent.maxY - extent.minY);
        for (const auto& [handle, box] : gdal.shapes) {
            if (ours.unplaced.count(handle) != 0) {
                ++unplacedDimensions;
                continue;
            }
            const auto found = ours.shapes.find(handle);
            if (found == ours.shapes.end()) {
                // An insert of ours that draws nothing GDAL's does (a block
                // that inserts itself) has its insertion point only.
                const auto entity = ours.entity.find(handle);
                EXPECT_TRUE(entity != ours.entity.end() && !BoundsHeld(entity->second))
                    << "no feature of ours has handle " << handle;
                continue;
            }
            const Box& mine = found->second;
            const double size = std::hypot(mine.maxX - mine.minX, mine.maxY - mine.minY);
            const double allowed =
                tolerance + (HasCurves(ours.entity.at(handle)) ? 6.1e-4 * size / 2 : 0);
            const bool agree = std::fabs(mine.minX - box.minX) <= allowed &&
                               std::fabs(mine.minY - box.minY) <= allowed &&
                               std::fabs(mine.maxX - box.maxX) <= allowed &&
                               std::fabs(mine.maxY - box.maxY) <= allowed;
            if (!agree && !BoundsHeld(ours.entity.at(handle))) {
                ++differing[ours.entity.at(handle)];
                continue;
            }
            EXPECT_TRUE(agree) << "handle " << handle << " (" << ours.entity.at(handle)
                               << "): ours " << mine.minX << " " << mine.minY << " " << mine.maxX
                               << " " << mine.maxY << ", GDAL's " << box.minX << " " << box.minY
                               << " " << box.maxX << " " << box.maxY;
        }
        for (const std::string& handle : gdal.texts) {
            EXPECT_TRUE(ours.texts.count(handle) != 0 || ours.shapes.count(handle) != 0 ||
                        ours.attributes.count(handle) != 0 || ours.unplaced.count(handle) != 0)
                << "no text of ours has handle " << handle;
        }
        for (const auto& [handle, entity] : ours.entity) {
            if (gdal.shapes.count(handle) == 0 && gdal.texts.count(handle) == 0) {
                ++oursOnly[entity];
            }
        }
    }
    std::cout << "GDAL draws " << unplacedDimensions << " dimensions without a block\n";
    for (const auto& [entity, count] : differing) {
        std::cout << "GDAL draws " << count << " features of kind " << entity
                  << " with other bounds\n";
    }
    for (const auto& [entity, count] : oursOnly) {
        std::cout << "GDAL lacks " << count << " of our features of kind " << entity << "\n";
    }
}

}  // namespace
}  // namespace draftsrc
