// Speed of the map component on real data: the first full draw of a 1.3-million-vertex
// polygon shapefile into a 1280 x 800 picture (file read included) against mapnik's
// render of the same file, a redraw zoomed in to a tenth of the extent, and spatial
// searches against two peers: OGR's spatial filter on the file followed by a GEOS test
// of each candidate (naive), and the geometries held in memory under a GEOS STRtree
// with a prepared query shape (careful).

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "BenchData.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace mapcomponent::bench {
namespace {

// Splits the path into a folder, used as the database, and a base name, used as the dataset. For
// example, big/us_states_dcw_conus.shp gives big and us_states_dcw_conus. The result is null when
// either the connection or the lookup fails.
std::shared_ptr<FeatureLayer> openLayer(const QString& shp) {
    DataConnection connection;
    connection.setDatabase(folderOf(shp));
    if (!connection.connect()) {
        return nullptr;
    }
    GeoDatasetPtr dataset = connection.findGeoDataset(dataSetOf(shp));
    if (!dataset) {
        return nullptr;
    }
    auto layer = std::make_shared<FeatureLayer>();
    layer->setGeoDataset(dataset);
    layer->symbol().color = rgbColor(128, 128, 128);  // grey fill, black outline, as mapnik's
    layer->store();                                   // read the file now
    return layer;
}

// The loop runs to sides inclusive, and i % sides brings the last angle back to 0, so the ring
// closes on exactly its first point. With 4 sides the angles are 0, -π/2, -π, -3π/2 and 0. The
// negative angles run clockwise.
Shape circle(double x, double y, double radius, int sides) {
    std::vector<Point> ring;
    for (int i = 0; i <= sides; ++i) {
        const double a = -2 * std::numbers::pi * (i % sides) / sides;  // clockwise shell
        ring.push_back({x + radius * std::cos(a), y + radius * std::sin(a)});
    }
    return Shape::polygon(std::move(ring));
}

// --- drawing -------------------------------------------------------------------------

void BM_FirstDrawBigPolygons(benchmark::State& state) {
    BenchData* data = benchData();
    if (data == nullptr) {
        state.SkipWithError("the shared GIS data are absent");
        return;
    }
    std::size_t bytes = 0, vertices = 0;
    // The Map and the layer are built inside the loop, so each timed iteration includes opening
    // and reading the shapefile as well as drawing it.
    for (auto _ : state) {
        Map map;
        map.resize(1280, 800);
        auto layer = openLayer(data->bigPolygons);  // the file is read in every iteration
        map.Layers().add(layer);
        map.Refresh();
        benchmark::DoNotOptimize(map.picture().constBits());
        // Memory and vertex counts are taken from the last iteration. Each one reads the same
        // file, so they match across iterations.
        bytes = layer->store()->memoryBytes();
        vertices = layer->store()->vertexCount();
    }
    state.counters["vertices"] = double(vertices);
    // Dividing bytes in millions by vertices in millions equals bytes per vertex. For example,
    // 26,000,000 bytes over 1,300,000 vertices gives 20.
    state.counters["MB_per_million_vertices"] = double(bytes) / 1e6 / (double(vertices) / 1e6);
}
// MinTime(3) keeps iterating for at least three seconds, because each iteration re-reads a large
// file.
BENCHMARK(BM_FirstDrawBigPolygons)->Unit(benchmark::kMillisecond)->MinTime(3);

// The layer is opened once, before the loop, so only Refresh is timed. The full extent is scaled
// about its centre by zoom, so 1.0 redraws everything.
void drawAt(benchmark::State& state, double zoom) {
    BenchData* data = benchData();
    if (data == nullptr) {
        state.SkipWithError("the shared GIS data are absent");
        return;
    }
    Map map;
    map.resize(1280, 800);
    map.Layers().add(openLayer(data->bigPolygons));
    Rectangle extent = map.fullExtent();
    extent.scaleAboutCenter(zoom);
    map.setExtent(extent);
    for (auto _ : state) {
        map.Refresh();
        benchmark::DoNotOptimize(map.picture().constBits());
    }
}

void BM_RedrawFullExtent(benchmark::State& state) {
    drawAt(state, 1.0);
}
BENCHMARK(BM_RedrawFullExtent)->Unit(benchmark::kMillisecond);

void BM_RedrawTenthOfExtent(benchmark::State& state) {
    drawAt(state, 0.1);
}
BENCHMARK(BM_RedrawTenthOfExtent)->Unit(benchmark::kMillisecond);

// mapnik reads the file and renders it; its script times the first render.
void BM_MapnikFirstRender(benchmark::State& state) {
    BenchData* data = benchData();
    if (data == nullptr) {
        state.SkipWithError("the shared GIS data are absent");
        return;
    }
    for (auto _ : state) {
        QProcess python;
        // waitForFinished(-1) waits with no time limit. The wall time of the process is not used.
        python.start("/usr/bin/python3", {TRACTVIEW_MAPNIK_SCRIPT, data->bigPolygons});
        python.waitForFinished(-1);
        const QString out = QString::fromUtf8(python.readAllStandardOutput());
        // The script prints its own timing as "first <seconds> s". When that line is absent, the
        // run is treated as mapnik being unavailable.
        const QRegularExpressionMatch m = QRegularExpression("first ([0-9.]+) s").match(out);
        if (!m.hasMatch()) {
            state.SkipWithError("python3-mapnik is not installed (apt-get install python3-mapnik)");
            return;
        }
        // SetIterationTime takes seconds, and UseManualTime makes the library report this figure
        // instead of its own clock.
        state.SetIterationTime(m.captured(1).toDouble());
    }
}
BENCHMARK(BM_MapnikFirstRender)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// --- searches ------------------------------------------------------------------------

// OGR's spatial filter on the shapefile, then an exact GEOS test of every candidate.
class OgrGeosSearch {
  public:
    // Each instance owns its own GEOS context. When the file cannot be opened, layer_ is null and
    // ok() reports false.
    explicit OgrGeosSearch(const QString& shp)
        : geos_(GEOS_init_r()),
          dataset_(GDALOpenEx(shp.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)),
          layer_(dataset_ ? GDALDatasetGetLayer(dataset_, 0) : nullptr) {}
    ~OgrGeosSearch() {
        if (dataset_ != nullptr) {
            GDALClose(dataset_);
        }
        GEOS_finish_r(geos_);
    }
    bool ok() const { return layer_ != nullptr; }

    // distance < 0: features intersecting the shape; otherwise within the distance.
    long search(const Shape& shape, double distance) {
        OGRGeometryH filter = toOgr(shape);
        GEOSGeometry* query = toGeos(filter);
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos_, query);
        // A negative distance filters on the query geometry itself. Otherwise the shape's extent
        // is grown by the distance on every side, so any feature within that distance has an
        // envelope meeting the rectangle. For a point at (2.35, 48.85) and distance 1, the
        // rectangle is 1.35..3.35 by 47.85..49.85.
        if (distance < 0) {
            OGR_L_SetSpatialFilter(layer_, filter);
        } else {
            const Rectangle r = shape.Extent();
            OGR_L_SetSpatialFilterRect(layer_, r.left - distance, r.bottom - distance,
                                       r.right + distance, r.top + distance);
        }
        // Restarts reading so each search scans from the first feature under the new filter.
        OGR_L_ResetReading(layer_);
        long found = 0;
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer_)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
                GEOSGeometry* candidate = toGeos(g);
                const char hit = distance < 0 ? GEOSPreparedIntersects_r(geos_, prepared, candidate)
                                              : GEOSPreparedDistanceWithin_r(geos_, prepared,
                                                                             candidate, distance);
                // GEOS predicates return 1 for true, 0 for false and 2 on an exception, so only 1
                // is counted.
                found += hit == 1;
                GEOSGeom_destroy_r(geos_, candidate);
            }
            OGR_F_Destroy(feature);
        }
        // Clearing the filter leaves the layer unfiltered for the next search, which may use a
        // different kind of filter.
        OGR_L_SetSpatialFilter(layer_, nullptr);
        GEOSPreparedGeom_destroy_r(geos_, prepared);
        GEOSGeom_destroy_r(geos_, query);
        OGR_G_DestroyGeometry(filter);
        return found;
    }

  private:
    // A point stays a point. Otherwise a new polygon is started at each shell part, and the parts
    // that follow it are added as its holes until the next shell. AddGeometryDirectly hands each
    // ring to its polygon and each polygon to the multipolygon, so destroying the multipolygon
    // frees them all.
    static OGRGeometryH toOgr(const Shape& shape) {
        if (shape.shapeType() == PointShape) {
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(point, 0, shape.X(), shape.Y());
            return point;
        }
        OGRGeometryH multi = OGR_G_CreateGeometry(wkbMultiPolygon);
        OGRGeometryH polygon = nullptr;
        for (int part = 0; part < shape.partCount(); ++part) {
            if (shape.partIsShell(part)) {
                if (polygon != nullptr) {
                    OGR_G_AddGeometryDirectly(multi, polygon);
                }
                polygon = OGR_G_CreateGeometry(wkbPolygon);
            }
            OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
            for (int i = shape.partBegin(part); i < shape.partEnd(part); ++i) {
                OGR_G_AddPoint_2D(ring, shape.vertices()[i].X, shape.vertices()[i].Y);
            }
            OGR_G_AddGeometryDirectly(polygon, ring);
        }
        OGR_G_AddGeometryDirectly(multi, polygon);
        return multi;
    }

    // Converts through little-endian WKB into this object's GEOS context. The caller owns the
    // returned geometry.
    GEOSGeometry* toGeos(OGRGeometryH g) {
        std::vector<unsigned char> wkb(std::size_t(OGR_G_WkbSize(g)));
        OGR_G_ExportToWkb(g, wkbNDR, wkb.data());
        return GEOSGeomFromWKB_buf_r(geos_, wkb.data(), wkb.size());
    }

    GEOSContextHandle_t geos_;
    GDALDatasetH dataset_;
    OGRLayerH layer_;
};

// What a careful programmer writes with the same libraries: every geometry read once
// into memory, a GEOS STRtree over them, and a prepared query shape that tests each
// candidate of the tree once.
class StrTreeSearch {
  public:
    // Every feature is read once here, outside any timing. 10 is the tree's node capacity.
    explicit StrTreeSearch(const QString& shp) : geos_(GEOS_init_r()) {
        tree_ = GEOSSTRtree_create_r(geos_, 10);
        GDALDatasetH dataset =
            GDALOpenEx(shp.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = dataset ? GDALDatasetGetLayer(dataset, 0) : nullptr;
        while (layer != nullptr) {
            OGRFeatureH feature = OGR_L_GetNextFeature(layer);
            if (feature == nullptr) {
                break;
            }
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
                std::vector<unsigned char> wkb(std::size_t(OGR_G_WkbSize(g)));
                OGR_G_ExportToWkb(g, wkbNDR, wkb.data());
                if (GEOSGeometry* geometry = GEOSGeomFromWKB_buf_r(geos_, wkb.data(), wkb.size())) {
                    geometries_.push_back(geometry);
                    // The tree holds the same pointers as geometries_, which owns them. The
                    // destructor therefore frees the tree before the geometries.
                    GEOSSTRtree_insert_r(geos_, tree_, geometry, geometry);
                }
            }
            OGR_F_Destroy(feature);
        }
        if (dataset != nullptr) {
            GDALClose(dataset);
        }
    }
    ~StrTreeSearch() {
        GEOSSTRtree_destroy_r(geos_, tree_);
        for (GEOSGeometry* geometry : geometries_) {
            GEOSGeom_destroy_r(geos_, geometry);
        }
        GEOS_finish_r(geos_);
    }
    // This is false when the file could not be opened or held no geometry.
    bool ok() const { return !geometries_.empty(); }

    // distance < 0: features intersecting the shape; otherwise within the distance.
    long search(const Shape& shape, double distance) {
        // Query carries the context, the prepared shape, the distance and the running count into
        // the C callback through its void* argument. The lambda captures nothing, so it converts
        // to the function pointer GEOS expects.
        GEOSGeometry* query = toGeos(shape);
        Query q{geos_, GEOSPrepare_r(geos_, query), distance, 0};
        const Rectangle r = shape.Extent();
        // The envelope is grown only for distance searches. For intersection (distance -1), max
        // gives 0 and the bare extent is used.
        const double grow = std::max(distance, 0.0);
        GEOSGeometry* envelope = GEOSGeom_createRectangle_r(geos_, r.left - grow, r.bottom - grow,
                                                            r.right + grow, r.top + grow);
        GEOSSTRtree_query_r(
            geos_, tree_, envelope,
            [](void* item, void* data) {
                auto& q = *static_cast<Query*>(data);
                const auto* candidate = static_cast<const GEOSGeometry*>(item);
                const char hit =
                    q.distance < 0
                        ? GEOSPreparedIntersects_r(q.geos, q.prepared, candidate)
                        : GEOSPreparedDistanceWithin_r(q.geos, q.prepared, candidate, q.distance);
                q.found += hit == 1;
            },
            &q);
        GEOSGeom_destroy_r(geos_, envelope);
        GEOSPreparedGeom_destroy_r(geos_, q.prepared);
        GEOSGeom_destroy_r(geos_, query);
        return q.found;
    }

  private:
    struct Query {
        GEOSContextHandle_t geos;
        const GEOSPreparedGeometry* prepared;
        double distance;
        long found;
    };

    // Builds a multipolygon with a single GEOS call per piece. For parts shell, hole, shell, the
    // second shell flushes the first polygon with one hole, and the final flush emits the second
    // polygon. The polygon and collection constructors take ownership of their rings and polygons.
    GEOSGeometry* toGeos(const Shape& shape) {
        if (shape.shapeType() == PointShape) {
            return GEOSGeom_createPointFromXY_r(geos_, shape.X(), shape.Y());
        }
        // Shells and their holes in order, as the shape holds them.
        std::vector<GEOSGeometry*> polygons;
        GEOSGeometry* shell = nullptr;
        std::vector<GEOSGeometry*> holes;
        const auto flush = [&] {
            if (shell != nullptr) {
                polygons.push_back(
                    GEOSGeom_createPolygon_r(geos_, shell, holes.data(), unsigned(holes.size())));
            }
            shell = nullptr;
            holes.clear();
        };
        for (int part = 0; part < shape.partCount(); ++part) {
            const int begin = shape.partBegin(part);
            const int end = shape.partEnd(part);
            // Each ring is an XY coordinate sequence with one entry per vertex of the part, from
            // partBegin up to partEnd.
            GEOSCoordSequence* ring = GEOSCoordSeq_create_r(geos_, unsigned(end - begin), 2);
            for (int i = begin; i < end; ++i) {
                GEOSCoordSeq_setXY_r(geos_, ring, unsigned(i - begin), shape.vertices()[i].X,
                                     shape.vertices()[i].Y);
            }
            GEOSGeometry* linear = GEOSGeom_createLinearRing_r(geos_, ring);
            if (shape.partIsShell(part)) {
                flush();
                shell = linear;
            } else {
                holes.push_back(linear);
            }
        }
        flush();
        return GEOSGeom_createCollection_r(geos_, GEOS_MULTIPOLYGON, polygons.data(),
                                           unsigned(polygons.size()));
    }

    GEOSContextHandle_t geos_;
    GEOSSTRtree* tree_ = nullptr;
    std::vector<GEOSGeometry*> geometries_;
};

// Each case is run by all three search implementations. A non-negative distance selects
// SearchByDistance, and method applies only to SearchShape.
struct SearchCase {
    const char* name;
    QString (*file)(BenchData&);
    std::function<Shape(BenchData&)> shape;
    int method;       // for SearchShape
    double distance;  // >= 0: SearchByDistance
};

QString placesFile(BenchData& d) {
    return d.places;
}

// Calling this may write the three-million-point file. The benchmarks call it before their timed
// loops.
QString millionPointsFile(BenchData& d) {
    return d.millionPoints();
}

// In SelectTenth_3M, a circle of radius sqrt(1e5/π) has area 1e5, a tenth of the 1000 × 1000
// square. Its 64-sided polygon therefore selects about 300,000 of the uniform points.
const SearchCase kSearches[] = {
    // Points of Europe inside a 64-sided polygon of 15 degrees' radius.
    {"PointInPolygon_200k", placesFile, [](BenchData&) { return circle(10, 50, 15, 64); }, 8, -1},
    // Points intersecting Texas, a polygon of about 100,000 vertices.
    {"PolygonIntersect_200k", placesFile, [](BenchData& d) { return d.texasDegrees; }, 6, -1},
    // Points within one degree of Paris.
    {"Distance_200k", placesFile, [](BenchData&) { return Shape::point(2.35, 48.85); }, 0, 1.0},
    // A tenth of 3 million points by a polygon.
    {"SelectTenth_3M", millionPointsFile,
     [](BenchData&) { return circle(500, 500, std::sqrt(1e5 / std::numbers::pi), 64); }, 6, -1},
};

void BM_SearchOurs(benchmark::State& state, const SearchCase& c) {
    BenchData* data = benchData();
    if (data == nullptr) {
        state.SkipWithError("the shared GIS data are absent");
        return;
    }
    auto layer = openLayer(c.file(*data));
    const Shape shape = c.shape(*data);
    long found = 0;
    for (auto _ : state) {
        const RecordSetPtr result = c.distance >= 0 ? layer->SearchByDistance(shape, c.distance, "")
                                                    : layer->SearchShape(shape, c.method, "");
        found = result->count();
    }
    // The found counters let the three implementations be checked against one another for each
    // case.
    state.counters["found"] = double(found);
}

void BM_SearchOgrGeos(benchmark::State& state, const SearchCase& c) {
    BenchData* data = benchData();
    if (data == nullptr) {
        state.SkipWithError("the shared GIS data are absent");
        return;
    }
    OgrGeosSearch ogr(c.file(*data));
    const Shape shape = c.shape(*data);
    long found = 0;
    for (auto _ : state) {
        found = ogr.search(shape, c.distance);
    }
    state.counters["found"] = double(found);
}

void BM_SearchStrTree(benchmark::State& state, const SearchCase& c) {
    BenchData* data = benchData();
    if (data == nullptr) {
        state.SkipWithError("the shared GIS data are absent");
        return;
    }
    StrTreeSearch careful(c.file(*data));  // the one read, outside the timing
    const Shape shape = c.shape(*data);
    long found = 0;
    for (auto _ : state) {
        found = careful.search(shape, c.distance);
    }
    state.counters["found"] = double(found);
}

// Every case is registered under three names sharing one suffix. The reporter pairs the runs again
// by these names.
void registerSearches() {
    for (const SearchCase& c : kSearches) {
        benchmark::RegisterBenchmark((std::string("BM_Ours_") + c.name).c_str(), BM_SearchOurs, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_OgrGeos_") + c.name).c_str(),
                                     BM_SearchOgrGeos, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_StrTree_") + c.name).c_str(),
                                     BM_SearchStrTree, c)
            ->Unit(benchmark::kMillisecond);
    }
}

// After the usual table: how many times faster our searches were than each peer.
class SearchRatioReporter : public benchmark::ConsoleReporter {
  public:
    // Only per-iteration runs that did not fail are kept, so aggregate rows and skipped benchmarks
    // add no times. GetAdjustedCPUTime is the CPU time per iteration in the run's unit.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() {
        std::printf(
            "\nSearch: peer CPU time / our CPU time (medians)     naive OGR+GEOS   "
            "careful STRtree (goal 3)\n");
        for (const SearchCase& c : kSearches) {
            const double ours = median("BM_Ours_" + std::string(c.name));
            const double naive = median("BM_OgrGeos_" + std::string(c.name));
            const double careful = median("BM_StrTree_" + std::string(c.name));
            // A case is skipped when our run is missing, since median then gives 0. A ratio above
            // 1 means our search was faster.
            if (ours > 0) {
                std::printf("  %-48s %14.1f %14.1f\n", c.name, naive / ours, careful / ours);
            }
        }
    }

  private:
    // For an even number of values this takes the upper of the two middle values. With a single
    // repetition, it is that one time.
    double median(const std::string& name) {
        std::vector<double>& values = times_[name];
        if (values.empty()) {
            return 0;
        }
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    std::map<std::string, std::vector<double>> times_;
};

}  // namespace
}  // namespace mapcomponent::bench

int main(int argc, char** argv) {
    // Defaults Qt to the offscreen platform, so the program runs without a display, and keeps any
    // platform the caller has already chosen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The searches are registered at run time, before benchmark::Initialize reads the command-line
    // flags.
    mapcomponent::bench::registerSearches();
    benchmark::Initialize(&argc, argv);
    mapcomponent::bench::SearchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
