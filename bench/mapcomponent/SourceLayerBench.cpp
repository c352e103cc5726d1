// Layers on other data sources against the same features elsewhere:
//  - the sample's drawing (rivers and tract outlines, about 3000 polylines) read through
//    the drawing plug-in against its shapefile twin written by GDAL: first draw (reading
//    included) and redraw of a 1280 x 800 picture;
//  - a server layer of one million generated points on a throw-away PostGIS server:
//    the first draw (every row read), a redraw at full extent and a redraw of a window
//    holding about 1 % of the points.
// The plug-ins come from TRACTVIEW_PLUGIN_DIR (the build's bin folder).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "plugins/framework/PluginHost.h"
#include "viewer/mapcomponent/DataSourceLink.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/DataSourceFixtures.h"

namespace mapcomponent::bench {
namespace {

// Shared fixtures built by sources(). Because the object is a function-local static, its temporary
// folder, plug-in registry and server last until the program exits.
struct Sources {
    QTemporaryDir folder;
    test::PluginRegistry plugins;
    QString drawingFolder;  // holds assessment.dxf
    QString twinFolder;     // holds assessment.shp
    test::ThrowAwayServer server;
    // True only when the server started and the psql script creating and filling the million table
    // succeeded. serverCase skips every server benchmark otherwise.
    bool serverReady = false;
};

// Builds everything on the first call and returns the same object afterwards. The flag is set
// before the work, so a step that fails is not retried by later benchmarks.
Sources& sources() {
    static Sources s;
    static bool made = false;
    if (!made) {
        made = true;
        s.plugins.add("libdraftsrc.so");
        s.plugins.add("libkovasrc80.so");
        const QString drawing =
            QString(TRACTVIEW_SOURCE_DIR) + "/sample/data/drawings/assessment.dxf";
        // The drawing and its twin each get a subfolder, because open() passes a whole folder, not
        // a file, as the connection's database.
        QDir(s.folder.path()).mkpath("drawing");
        QDir(s.folder.path()).mkpath("twin");
        s.drawingFolder = s.folder.filePath("drawing");
        s.twinFolder = s.folder.filePath("twin");
        // If the copy or the twin fails, nothing stops here. open() then fails, and the benchmark
        // is skipped with "the layer does not open".
        QFile::copy(drawing, s.drawingFolder + "/assessment.dxf");
        test::writeLineTwin(drawing, s.twinFolder + "/assessment.shp");
        // Exports the compile-time source folder as an environment variable for code in this
        // process that reads it at run time.
        qputenv("TRACTVIEW_SOURCE_DIR", TRACTVIEW_SOURCE_DIR);
        if (s.server.start()) {
            // The script makes one million random points inside a 1000 by 1000 square in
            // EPSG:3857, builds a GiST index for window searches and runs ANALYZE. ON_ERROR_STOP
            // makes psql fail at the first bad statement, and only a non-empty result from
            // runProgram counts as ready.
            s.serverReady =
                test::runProgram("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d",
                                          s.server.libpqConnection(), "-c",
                                          "CREATE TABLE million (id serial PRIMARY KEY, "
                                          "geom geometry(Point, 3857));"
                                          "INSERT INTO million (geom) SELECT ST_SetSRID("
                                          "ST_MakePoint(random() * 1000, random() * 1000), 3857) "
                                          "FROM generate_series(1, 1000000);"
                                          "CREATE INDEX ON million USING gist (geom); "
                                          "ANALYZE million;"})
                    .has_value();
        }
    }
    return s;
}

// Opens `table` in `source` as a feature layer drawn in one colour at size 1, and returns null
// when the connection or the dataset lookup fails. The source may carry a prefix such as
// "[CADLine]", as the drawing benchmarks pass, or be a plain folder.
std::shared_ptr<FeatureLayer> open(const QString& source, const QString& table) {
    DataConnection connection;
    connection.setDatabase(source);
    if (!connection.connect()) {
        return nullptr;
    }
    GeoDatasetPtr dataset = connection.findGeoDataset(table);
    if (!dataset) {
        return nullptr;
    }
    auto layer = std::make_shared<FeatureLayer>();
    layer->setGeoDataset(dataset);
    layer->symbol().color = rgbColor(40, 40, 160);
    layer->symbol().size = 1;
    return layer;
}

// Times a cold draw: every iteration opens a new connection and layer, so reading the data is
// counted. The map is set to the layer's full extent before a single Refresh.
void firstDraw(benchmark::State& state, const QString& source, const QString& table) {
    for (auto _ : state) {
        auto layer = open(source, table);
        if (!layer) {
            state.SkipWithError("the layer does not open");
            return;
        }
        Map map;
        map.resize(1280, 800);
        map.Layers().add(layer);
        map.setExtent(layer->extent());
        map.Refresh();
        benchmark::DoNotOptimize(map.picture().constBits());
    }
}

// Redraws of an open layer; `fraction` of the full extent's width and height, centred.
void redraw(benchmark::State& state, const QString& source, const QString& table, double fraction) {
    // The layer is opened and drawn once before the loop, so only the later Refresh calls are
    // timed.
    auto layer = open(source, table);
    if (!layer) {
        state.SkipWithError("the layer does not open");
        return;
    }
    Map map;
    map.resize(1280, 800);
    map.Layers().add(layer);
    Rectangle extent = layer->extent();
    // With fraction 0.1 the width and height shrink to a tenth about the centre; the 1000 by 1000
    // point square becomes about 100 by 100, holding about 1 % of the points. With 1.0 the full
    // extent is kept.
    extent.scaleAboutCenter(fraction);
    map.setExtent(extent);
    map.Refresh();
    for (auto _ : state) {
        map.Refresh();
        benchmark::DoNotOptimize(map.picture().constBits());
    }
    // Computed after the timed loop, so the search is not timed. It counts the features found in
    // the extent the map reports.
    state.counters["features"] =
        layer->SearchShape(Shape::fromRectangle(map.Extent()), 0, {})->count();
}

void BM_DrawingFirstDraw(benchmark::State& state) {
    // The "[CADLine]" prefix takes the drawing's file name as the table, while the twin is opened
    // as a plain folder by the shapefile's base name. sources() is called before firstDraw starts
    // timing, so building the fixtures is never measured.
    firstDraw(state, "[CADLine]" + sources().drawingFolder, "assessment.dxf");
}
void BM_TwinShapefileFirstDraw(benchmark::State& state) {
    firstDraw(state, sources().twinFolder, "assessment");
}
void BM_DrawingRedraw(benchmark::State& state) {
    redraw(state, "[CADLine]" + sources().drawingFolder, "assessment.dxf", 1.0);
}
void BM_TwinShapefileRedraw(benchmark::State& state) {
    redraw(state, sources().twinFolder, "assessment", 1.0);
}

// Shared by the three server cases: `first` picks a cold draw, and `fraction` is used only for
// redraws. The table name refers to the million table and its geom column created in sources().
void serverCase(benchmark::State& state, double fraction, bool first) {
    if (!sources().serverReady) {
        state.SkipWithError("no throw-away PostgreSQL server");
        return;
    }
    const QString name = sources().server.dataSourceName();
    if (first) {
        firstDraw(state, name, "million.geom.Points");
    } else {
        redraw(state, name, "million.geom.Points", fraction);
    }
}
void BM_ServerMillionFirstDraw(benchmark::State& state) {
    serverCase(state, 1.0, true);
}
void BM_ServerMillionRedrawFull(benchmark::State& state) {
    serverCase(state, 1.0, false);
}
void BM_ServerMillionRedrawOnePercent(benchmark::State& state) {
    serverCase(state, 0.1, false);  // a tenth of width and height: 1 % of the area
}

BENCHMARK(BM_DrawingFirstDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwinShapefileFirstDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawingRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwinShapefileRedraw)->Unit(benchmark::kMillisecond);
// Two iterations are enough for the cold server draw, since each one reads every row of the
// million.
BENCHMARK(BM_ServerMillionFirstDraw)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ServerMillionRedrawFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerMillionRedrawOnePercent)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mapcomponent::bench

int main(int argc, char** argv) {
    // Always sets the offscreen platform before QApplication is made, so the benchmarks need no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
