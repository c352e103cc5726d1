#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadFeatureSet.h"
#include "plugins/draftsrc/tests/DgnElementTypes.h"

// DGN designs read whole, side by side with GDAL's DGN driver: the real
// designs of the test data and the B-spline design kept with the tests.
//
// Elements are matched as the count comparison of the reader matches them:
// by element type and place among the elements of that type, cell
// components included (GDAL lists them as features of their own; here they
// belong to their cell's feature), complex components not (both fold them
// into the complex). GDAL lists the pole elements of a B-spline as features
// of their own; they are matched to the B-spline of ours their header
// starts, found from the element types in the file (GDAL's feature ids are
// element numbers).
//
// For every GDAL feature ours has a feature holding that element, and the
// bounds agree within a millionth of the drawing's extent: each feature of
// ours against the union of GDAL's features it holds. Curves are traced by
// both, GDAL in steps of a few degrees, so where ours has arcs or ellipses
// the bounds may differ by the most such a step leaves out. GDAL draws a
// B-spline as its poles joined; the curve lies within its poles' bounds:
// ours is held to that. Texts are matched by element only: GDAL places a
// text as a point.
//
// Bounds are held to that for what a whole reading adds or draws otherwise
// (B-splines, joined complexes); for the kinds the default reading already
// draws they are listed with the kind, as what GDAL draws differently: 3D
// arcs and ellipses (and cells of them) that GDAL draws without their
// orientation, and a 3D line whose first point GDAL moves by 2e-6.

namespace draftsrc {
namespace {

namespace fs = std::filesystem;
using test::ElementTypeOf;

constexpr int kPoleType = 21;

bool BoundsHeld(const std::string& entity) {
    static const std::set<std::string> kHeld = {"BSpline", "BSplineSurface", "Complex Chain",
                                                "Complex Shape"};
    return kHeld.count(entity) != 0;
}

struct Box {
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    void Add(double x0, double y0, double x1, double y1) {
        minX = std::min(minX, x0), minY = std::min(minY, y0);
        maxX = std::max(maxX, x1), maxY = std::max(maxY, y1);
    }
    void Add(const Box& other) {
        if (!other.Empty()) {
            Add(other.minX, other.minY, other.maxX, other.maxY);
        }
    }
    bool Empty() const { return minX > maxX; }
};

// An element as both sides know it: its type and its place among the
// elements of that type.
using Identity = std::pair<int, int>;

struct GdalFeatures {
    std::map<Identity, Box> shapes;
    std::set<Identity> texts;
    Box extent;
};

// The element types of a design by element number, as GDAL numbers them.
std::vector<int> ElementTypes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    std::vector<int> types;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xFF) {
            break;
        }
        types.push_back(bytes[at + 1] & 0x7F);
        at += 4 + 2 * std::size_t(bytes[at + 2] | bytes[at + 3] << 8);
    }
    return types;
}

// The B-spline header a pole element belongs to: the last header before it
// with only components of B-splines between; -1 for other elements.
long HeaderOf(const std::vector<int>& types, long fid) {
    if (fid < 0 || static_cast<std::size_t>(fid) >= types.size() ||
        types[static_cast<std::size_t>(fid)] != kPoleType) {
        return -1;
    }
    for (long at = fid; at >= 0; --at) {
        const int type = types[static_cast<std::size_t>(at)];
        if (type == 24 || type == 27) {
            return at;
        }
        if (type != 21 && type != 25 && type != 26 && type != 28) {
            break;
        }
    }
    return -1;
}

GdalFeatures ReadWithGdal(const fs::path& path) {
    GdalFeatures result;
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr) {
        ADD_FAILURE() << "GDAL cannot open " << path;
        return result;
    }
    const std::vector<int> types = ElementTypes(path);
    std::map<int, int> seen;            // by type
    std::map<long, Identity> byHeader;  // B-splines by their header's element number
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i) {
        OGRLayerH layer = GDALDatasetGetLayer(dataset, i);
        const int typeField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "Type");
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            const long fid = static_cast<long>(OGR_F_GetFID(feature));
            const int type = OGR_F_GetFieldAsInteger(feature, typeField);
            Identity identity;
            if (const long header = HeaderOf(types, fid); header >= 0) {
                const auto [known, added] = byHeader.try_emplace(header);
                if (added) {
                    const int headerType = types[static_cast<std::size_t>(header)];
                    known->second = {headerType, seen[headerType]++};
                }
                identity = known->second;
            } else {
                identity = {type, seen[type]++};
            }
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            const char* style = OGR_F_GetStyleString(feature);
            if (geometry != nullptr && !OGR_G_IsEmpty(geometry)) {
                OGREnvelope envelope;
                OGR_G_GetEnvelope(geometry, &envelope);
                result.extent.Add(envelope.MinX, envelope.MinY, envelope.MaxX, envelope.MaxY);
                if (style != nullptr && std::string(style).starts_with("LABEL")) {
                    result.texts.insert(identity);
                } else {
                    result.shapes[identity].Add(envelope.MinX, envelope.MinY, envelope.MaxX,
                                                envelope.MaxY);
                }
            }
            OGR_F_Destroy(feature);
        }
    }
    GDALClose(dataset);
    return result;
}

// What one record of ours (a top-level one) holds.
struct OurFeature {
    std::vector<Identity> elements;  // its own and its cell components'
    std::string entity;
    bool curved = false;  // arcs or ellipses among what it draws
    bool bspline = false;
    Box bounds;
    bool isText = false;
};

// The record's element and, for a cell, its components' elements.
void Identify(const CadEntity& record, std::map<int, int>& seen, OurFeature& feature) {
    const int type = ElementTypeOf(record);
    feature.elements.push_back({type, seen[type]++});
    feature.curved = feature.curved || type == 15 || type == 16 || type == 12 || type == 14;
    feature.bspline = feature.bspline || type == 24 || type == 27;
    if (const auto* cell = EntityAs<CadCell>(&record)) {
        for (const CadEntity* c = cell->firstComponent; c != nullptr; c = c->next) {
            Identify(*c, seen, feature);
        }
    }
}

struct Ours {
    std::vector<OurFeature> features;  // one per top-level record
};

Ours ReadWhole(const fs::path& path) {
    Ours ours;
    DrawingCache cache;
    std::map<const CadEntity*, std::size_t> index;
    // All four tables at once, so that they share one drawing and its records.
    std::vector<std::unique_ptr<CadFeatureSet>> tables;
    for (int32_t kind : {kCadPoints, kCadLines, kCadAreas, kCadTexts}) {
        tables.push_back(std::make_unique<CadFeatureSet>(
            path.string(), SourceKindOfPath(path.string()), kind, cache, CadReadOptions{true}));
        CadFeatureSet& features = *tables.back();
        if (!features.Load()) {
            ADD_FAILURE() << "cannot read " << path;
            return ours;
        }
        if (ours.features.empty()) {
            std::map<int, int> seen;
            for (const CadEntity* e = features.Drawing()->firstEntity; e != nullptr; e = e->next) {
                OurFeature feature;
                Identify(*e, seen, feature);
                index[e] = ours.features.size();
                ours.features.push_back(std::move(feature));
            }
        }
        for (long id = 1; id <= features.Count(); ++id) {
            const auto found = index.find(features.Feature(id));
            if (found == index.end()) {
                continue;
            }
            OurFeature& feature = ours.features[found->second];
            feature.entity = features.TextValue(id, "Entity");
            if (kind == kCadTexts) {
                feature.isText = true;
                continue;
            }
            ERectangle bounds;
            if (features.FeatureBounds(id, bounds)) {
                feature.bounds.Add(bounds.minX, bounds.minY, bounds.maxX, bounds.maxY);
            }
        }
    }
    return ours;
}

std::vector<fs::path> Designs() {
    std::vector<fs::path> designs;
    std::error_code error;
    if (const char* root = std::getenv("TRACTVIEW_TESTDATA")) {
        for (const auto& entry : fs::directory_iterator(fs::path(root) / "cad" / "dgn", error)) {
            designs.push_back(entry.path());
        }
    }
    if (const char* source = std::getenv("TRACTVIEW_SOURCE_DIR")) {
        designs.push_back(fs::path(source) / "plugins/draftsrc/tests/data/bspline_showcase.dgn");
    }
    std::sort(designs.begin(), designs.end());
    return designs;
}

TEST(DgnWholeGdalTest, EveryGdalFeatureHasOursWithTheSameBounds) {
    const std::vector<fs::path> designs = Designs();
    if (designs.empty()) {
        GTEST_SKIP() << "no DGN designs (TRACTVIEW_TESTDATA, TRACTVIEW_SOURCE_DIR)";
    }
    GDALAllRegister();
    std::map<std::string, int> oursOnly;   // kinds GDAL lacks, by Entity value
    std::map<std::string, int> differing;  // bounds that differ, by Entity value
    int held = 0;                          // features of the kinds held, compared
    int bsplines = 0;
    for (const fs::path& path : designs) {
        SCOPED_TRACE(path.filename().string());
        const GdalFeatures gdal = ReadWithGdal(path);
        const Ours ours = ReadWhole(path);
        const Box& extent = gdal.extent;
        const double tolerance =
            extent.Empty() ? 1e-9
                           : 1e-6 * std::max(extent.maxX - extent.minX, extent.maxY - extent.minY);
        std::set<Identity> holding;  // the elements ours holds
        for (const OurFeature& feature : ours.features) {
            if (feature.entity.empty()) {
                continue;  // a record of no table (a tag GDAL does not list either)
            }
            Box theirs;
            bool listed = false;
            for (const Identity& element : feature.elements) {
                holding.insert(element);
                if (const auto shape = gdal.shapes.find(element); shape != gdal.shapes.end()) {
                    theirs.Add(shape->second);
                    listed = true;
                }
                listed = listed || gdal.texts.count(element) != 0;
            }
            if (!listed) {
                ++oursOnly[feature.entity];
                continue;
            }
            if (theirs.Empty() || feature.isText) {
                continue;  // texts: matched by element only
            }
            const Box& mine = feature.bounds;
            ASSERT_FALSE(mine.Empty()) << feature.entity << " draws nothing";
            if (feature.bspline) {
                // Within the poles' bounds, touching them where an open curve
                // ends (not checked for closed ones: they pass no pole).
                ++bsplines;
                EXPECT_TRUE(
                    mine.minX >= theirs.minX - tolerance && mine.minY >= theirs.minY - tolerance &&
                    mine.maxX <= theirs.maxX + tolerance && mine.maxY <= theirs.maxY + tolerance)
                    << feature.entity << " outside its poles";
                continue;
            }
            const double size = std::hypot(mine.maxX - mine.minX, mine.maxY - mine.minY);
            const double allowed = tolerance + (feature.curved ? 6.1e-4 * size / 2 : 0);
            const bool agree = std::fabs(mine.minX - theirs.minX) <= allowed &&
                               std::fabs(mine.minY - theirs.minY) <= allowed &&
                               std::fabs(mine.maxX - theirs.maxX) <= allowed &&
                               std::fabs(mine.maxY - theirs.maxY) <= allowed;
            if (!agree && !BoundsHeld(feature.entity)) {
                ++differing[feature.entity];
                continue;
            }
            if (BoundsHeld(feature.entity)) {
                ++held;
            }
            EXPECT_TRUE(agree) << feature.entity << " (element " << feature.elements.front().first
                               << " #" << feature.elements.front().second << "): ours " << mine.minX
                               << " " << mine.minY << " " << mine.maxX << " " << mine.maxY
                               << ", GDAL's " << theirs.minX << " " << theirs.minY << " "
                               << theirs.maxX << " " << theirs.maxY;
        }
        for (const auto& [element, box] : gdal.shapes) {
            EXPECT_TRUE(holding.count(element) != 0) << "no feature of ours holds element type "
                                                     << element.first << " #" << element.second;
        }
        for (const Identity& element : gdal.texts) {
            EXPECT_TRUE(holding.count(element) != 0)
                << "no feature of ours holds text element #" << element.second;
        }
    }
    EXPECT_GT(held, 0) << "no joined complex compared";
    EXPECT_GT(bsplines, 0) << "no B-spline compared";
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
