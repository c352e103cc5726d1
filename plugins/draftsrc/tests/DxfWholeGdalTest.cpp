#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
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
// with one handle agree within a millionth of the drawing's extent, for
// every kind, but for the few features of kExceptions, each with the reason
// GDAL draws it otherwise. An exception that no longer differs fails too, so
// the table stays the list of what still differs.
//
// Two rules stand for whole classes of difference:
// - Curves are traced by both, GDAL in steps of 4 degrees (ours: arcs,
//   ellipses and, read whole, bulges in steps of one degree; splines at
//   more points than GDAL's), so where a feature traces curves the bounds
//   may differ by the most GDAL's step leaves out: 1 - cos 2 degrees, 6.1e-4
//   of the radius, taken as half the feature's diagonal.
// - GDAL lists the points of an insert's or dimension's block (the
//   definition points a dimension block keeps on its layer "Defpoints"), which
//   our tables do not draw (a point table places an insert by its insertion
//   point only): GDAL's points under such a handle are left out.
//
// Texts are compared by handle only: GDAL places a text as a point, where
// our text tables draw its baseline; an attribute GDAL lists on its own is
// drawn in its insert's feature here.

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
    std::map<std::string, Box> points;  // GDAL: point geometries
    std::set<std::string> texts;
    std::set<std::string> attributes;           // ours: attributes following inserts
    std::set<std::string> curved;               // ours: features that trace curves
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

// Features whose bounds GDAL draws otherwise, and why.
struct Exception {
    const char* file;
    const char* handle;
    const char* reason;
};

const Exception kExceptions[] = {
    {"acadsharp_sample_AC1015_ascii.dxf", "2E5",
     "a bulge of 2.13 (an arc of 259 degrees): GDAL draws the smaller arc on the other side "
     "of the chord, ours the arc the bulge gives, below the chord"},
    {"gdal_3d.dxf", "EEF9D",
     "a circle of thickness -1.8: GDAL draws it extruded along its normal (a cylinder 1.8 "
     "deep in y), our tables draw a circle without its thickness"},
};

const Exception* ExceptionFor(const std::string& file, const std::string& handle) {
    for (const Exception& exception : kExceptions) {
        if (file == exception.file && handle == exception.handle) {
            return &exception;
        }
    }
    return nullptr;
}

// Whether the feature traces curves: the curved kinds, and polylines with a
// bulge.
template <class Vertex>
bool AnyBulge(const Vertex* vertices, int32_t count) {
    for (int32_t i = 0; vertices != nullptr && i < count; ++i) {
        if (vertices[i].bulge != 0) {
            return true;
        }
    }
    return false;
}

bool TracesCurves(const CadEntity* e) {
    switch (e->kind) {
        case kCadFlatCircle:
        case kCad3DCircle:
        case kCadFlatFullEllipse:
        case kCad3DFullEllipse:
        case kCadFlatArc:
        case kCad3DArc:
        case kCadFlatEllipticalArc:
        case kCad3DEllipticalArc:
        case kCadSpline:
        case kCadHatch:
        case kCadInsert:
        case kCadDimension:
            return true;
        case kCadFlatLwPolyline:
            return AnyBulge(EntityAs<CadFlatLwPolyline>(e)->vertices,
                            EntityAs<CadFlatLwPolyline>(e)->vertexCount);
        case kCad3DLwPolyline:
            return AnyBulge(EntityAs<Cad3DLwPolyline>(e)->vertices,
                            EntityAs<Cad3DLwPolyline>(e)->vertexCount);
        case kCadFlatPolyline:
        case kCad3DPolyline:
            for (const CadEntity* v = e->next; v != nullptr && v->kind != kCadEndSequence;
                 v = v->next) {
                const auto* flat = EntityAs<CadFlatVertex>(v);
                const auto* solid = EntityAs<Cad3DVertex>(v);
                if ((flat != nullptr && flat->bulge != 0) ||
                    (solid != nullptr && solid->bulge != 0)) {
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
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
                const bool point = wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbPoint;
                (point ? result.points : result.shapes)[handle].Add(envelope.MinX, envelope.MinY,
                                                                    envelope.MaxX, envelope.MaxY);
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
        }
        for (long id = 1; id <= features.Count(); ++id) {
            const std::string handle = features.TextValue(id, "Handle");
            const std::string entity = features.TextValue(id, "Entity");
            result.entity.emplace(handle, entity);
            if (TracesCurves(features.Feature(id))) {
                result.curved.insert(handle);
            }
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

// GDAL's shapes of each handle: its points left out under an insert or a
// dimension of ours.
std::map<std::string, Box> ComparedShapes(const ByHandle& gdal, const ByHandle& ours) {
    std::map<std::string, Box> shapes = gdal.shapes;
    for (const auto& [handle, box] : gdal.points) {
        const auto entity = ours.entity.find(handle);
        const bool placed = entity != ours.entity.end() &&
                            (entity->second == "Insert" || entity->second == "Dimension");
        if (!placed) {
            shapes[handle].Add(box.minX, box.minY, box.maxX, box.maxY);
        }
    }
    return shapes;
}

std::string BoxText(const Box& box) {
    char text[160];
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g", box.minX, box.minY, box.maxX, box.maxY);
    return text;
}

TEST(DxfWholeGdalTest, EveryGdalFeatureHasOursWithTheSameBounds) {
    const std::vector<fs::path> drawings = RealDrawings();
    if (drawings.empty()) {
        GTEST_SKIP() << "no DXF test data (TRACTVIEW_TESTDATA/cad/dxf)";
    }
    GDALAllRegister();
    std::map<std::string, int> oursOnly;     // kinds GDAL lacks, by Entity value
    std::map<std::string, int> withinSteps;  // agreeing within GDAL's curve steps, by kind
    std::map<std::string, int> compared;     // by Entity value
    std::set<std::string> exceptionsMet;
    for (const fs::path& path : drawings) {
        const std::string file = path.filename().string();
        SCOPED_TRACE(file);
        Box extent;
        const ByHandle gdal = ReadWithGdal(path, extent);
        if (!gdal.read) {
            continue;
        }
        const ByHandle ours = ReadWhole(path);
        const double tolerance =
            extent.Empty() ? 1e-9
                           : 1e-6 * std::max(extent.maxX - extent.minX, extent.maxY - extent.minY);
        for (const auto& [handle, box] : ComparedShapes(gdal, ours)) {
            const auto found = ours.shapes.find(handle);
            if (found == ours.shapes.end()) {
                ADD_FAILURE() << "no feature of ours has handle " << handle;
                continue;
            }
            const std::string& entity = ours.entity.at(handle);
            const Box& mine = found->second;
            const auto within = [&](double allowed) {
                return std::fabs(mine.minX - box.minX) <= allowed &&
                       std::fabs(mine.minY - box.minY) <= allowed &&
                       std::fabs(mine.maxX - box.maxX) <= allowed &&
                       std::fabs(mine.maxY - box.maxY) <= allowed;
            };
            const double size = std::hypot(mine.maxX - mine.minX, mine.maxY - mine.minY);
            const bool curved = ours.curved.count(handle) != 0;
            const bool agree =
                within(tolerance) || (curved && within(tolerance + 6.1e-4 * size / 2));
            ++compared[entity];
            if (curved && agree && !within(tolerance)) {
                ++withinSteps[entity];
            }
            const std::string boxes = "ours " + BoxText(mine) + ", GDAL's " + BoxText(box);
            if (const Exception* exception = ExceptionFor(file, handle)) {
                exceptionsMet.insert(file + " " + handle);
                EXPECT_FALSE(agree) << "handle " << handle << " (" << entity
                                    << ") agrees now: remove its exception; " << boxes;
                std::cout << file << " " << handle << " (" << entity << "): " << boxes << "; "
                          << exception->reason << "\n";
                continue;
            }
            EXPECT_TRUE(agree) << "handle " << handle << " (" << entity << "): " << boxes;
        }
        for (const std::string& handle : gdal.texts) {
            EXPECT_TRUE(ours.texts.count(handle) != 0 || ours.shapes.count(handle) != 0 ||
                        ours.attributes.count(handle) != 0)
                << "no text of ours has handle " << handle;
        }
        for (const auto& [handle, entity] : ours.entity) {
            if (gdal.shapes.count(handle) == 0 && gdal.points.count(handle) == 0 &&
                gdal.texts.count(handle) == 0) {
                ++oursOnly[entity];
            }
        }
    }
    for (const Exception& exception : kExceptions) {
        EXPECT_EQ(exceptionsMet.count(std::string(exception.file) + " " + exception.handle), 1u)
            << "exception " << exception.file << " " << exception.handle << " met no feature";
    }
    EXPECT_GT(compared["Dimension"], 0) << "no dimension compared";
    for (const auto& [entity, count] : compared) {
        std::cout << "compared " << count << " features of kind " << entity;
        if (withinSteps.count(entity) != 0) {
            std::cout << ", " << withinSteps[entity] << " of them within GDAL's curve steps";
        }
        std::cout << "\n";
    }
    for (const auto& [entity, count] : oursOnly) {
        std::cout << "GDAL lacks " << count << " of our features of kind " << entity << "\n";
    }
}

}  // namespace
}  // namespace draftsrc
