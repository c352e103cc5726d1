#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
// Only point records count in the point table: the origin it gives for a
// cell is not part of the cell's drawing.
//
// Bounds are held to that for every kind, with two exceptions: a feature
// that holds a 3D arc or ellipse turned out of the design's axes, which GDAL
// draws unturned (from its start angle on the x axis: such an arc in the
// underlay design, turned, closes the gap between the two lines it joins,
// unturned it misses them), is counted rather than compared; and the
// features of kExceptions differ each for the reason given.

namespace draftsrc {
namespace {

namespace fs = std::filesystem;
using test::ElementTypeOf;

constexpr int kPoleType = 21;

// Features whose bounds GDAL draws otherwise, and why.
struct Exception {
    const char* file;
    int type;
    int index;  // among the elements of the type
    const char* reason;
};

const Exception kExceptions[] = {
    {"dgnlib_x.dgn", 3, 0,
     "a 3D line stored from (71525, 52193) to (104652, 71139) in units of 1e-5: ours are "
     "those points; GDAL gives the first 2.1e-6 and 2.2e-6 away from them, the second's y "
     "3.5e-6 away, more than the millionth of this small design's extent (what moves "
     "them in GDAL was not found)"},
};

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
    bool curved = false;         // arcs or ellipses among what it draws
    bool turned3DCurve = false;  // a 3D arc or ellipse out of the design's axes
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
    const CadAxes* axes = nullptr;
    if (const auto* arc = EntityAs<Cad3DArc>(&record)) {
        axes = &arc->axes;
    } else if (const auto* ellipse = EntityAs<Cad3DEllipse>(&record)) {
        axes = &ellipse->axes;
    }
    const bool turned = axes != nullptr && (axes->x.x != 1 || axes->x.y != 0 || axes->x.z != 0 ||
                                            axes->y.x != 0 || axes->y.y != 1 || axes->y.z != 0);
    feature.turned3DCurve = feature.turned3DCurve || turned;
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
            // The origin a point table gives for a cell is not part of its
            // drawing (it may lie far from it).
            if (kind == kCadPoints && feature.entity != "Point") {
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

std::string BoxText(const Box& box) {
    char text[160];
    std::snprintf(text, sizeof text, "%.12g %.12g %.12g %.12g", box.minX, box.minY, box.maxX,
                  box.maxY);
    return text;
}

const Exception* ExceptionFor(const std::string& file, const Identity& element) {
    for (const Exception& exception : kExceptions) {
        if (file == exception.file && element == Identity{exception.type, exception.index}) {
            return &exception;
        }
    }
    return nullptr;
}

TEST(DgnWholeGdalTest, EveryGdalFeatureHasOursWithTheSameBounds) {
    const std::vector<fs::path> designs = Designs();
    if (designs.empty()) {
        GTEST_SKIP() << "no DGN designs (TRACTVIEW_TESTDATA, TRACTVIEW_SOURCE_DIR)";
    }
    GDALAllRegister();
    std::map<std::string, int> oursOnly;  // kinds GDAL lacks, by Entity value
    std::map<std::string, int> unturned;  // GDAL draws their 3D curves unturned, by Entity value
    std::map<std::string, int> compared;  // by Entity value
    std::set<std::string> exceptionsMet;
    int bsplines = 0;
    for (const fs::path& path : designs) {
        const std::string file = path.filename().string();
        SCOPED_TRACE(file);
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
            ++compared[feature.entity];
            const Identity& element = feature.elements.front();
            const std::string boxes = "ours " + BoxText(mine) + ", GDAL's " + BoxText(theirs);
            if (const Exception* exception = ExceptionFor(file, element)) {
                exceptionsMet.insert(file + " " + std::to_string(element.first) + " " +
                                     std::to_string(element.second));
                EXPECT_FALSE(agree) << feature.entity << " agrees now: remove its exception";
                std::cout << file << " " << feature.entity << " (element " << element.first << " #"
                          << element.second << "): " << boxes << "; " << exception->reason << "\n";
                continue;
            }
            if (!agree && feature.turned3DCurve) {
                ++unturned[feature.entity];
                continue;
            }
            EXPECT_TRUE(agree) << feature.entity << " (element " << element.first << " #"
                               << element.second << "): " << boxes;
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
    for (const Exception& exception : kExceptions) {
        EXPECT_EQ(
            exceptionsMet.count(std::string(exception.file) + " " + std::to_string(exception.type) +
                                " " + std::to_string(exception.index)),
            1u)
            << "exception " << exception.file << " met no feature";
    }
    EXPECT_GT(compared["Complex Chain"] + compared["Complex Shape"], 0)
        << "no joined complex compared";
    EXPECT_GT(bsplines, 0) << "no B-spline compared";
    for (const auto& [entity, count] : compared) {
        std::cout << "compared " << count << " features of kind " << entity;
        if (unturned.count(entity) != 0) {
            std::cout << ", " << unturned[entity]
                      << " of them with 3D arcs or ellipses GDAL draws unturned";
        }
        std::cout << "\n";
    }
    for (const auto& [entity, count] : oursOnly) {
        std::cout << "GDAL lacks " << count << " of our features of kind " << entity << "\n";
    }
}

}  // namespace
}  // namespace draftsrc
