// Reading whole server layers with their shapes through the plug-in's record
// sets against GDAL's PostgreSQL driver reading the same tables, and the
// latency of a search on a small window with each. The program starts its own
// throw-away server (scripts/pgtest) and generates the layers there.
//
// Run it with scripts/bench (all benchmarks), or build with -DTRACTVIEW_BENCH=ON
// and run <build>/bench-bin/kovasrc_bench; TRACTVIEW_SOURCE_DIR names the
// repository when the program runs away from its build.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <libpq-fe.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/DataSource.h"
#include "plugins/framework/Factory.h"
#include "plugins/framework/Workspace.h"
#include "plugins/kovasrc/EKovaTable.h"
#include "plugins/kovasrc/KovaBuild.h"

// The plug-in's entry point, linked straight into this program; PluginLayer casts what it returns
// to EDataSourceFactory and owns it.
extern "C" Factory* DllLoadFactory();

namespace {

// Row counts for the generated layers; Finish also checks every full read against them.
constexpr long kPoints = 250000;
constexpr long kPolygons = 200000;
// Small search windows, a quarter of a degree square, spread over the layers.
constexpr int kWindows = 64;
// Window side in the layers' own degree units (SRID 4326).
constexpr double kWindowSize = 0.25;

// Set once in main before the layers load or any benchmark runs; it is the server's folder, and
// both libpq and GDAL get it as host, so they connect through the socket there.
std::string gSocketDir;

// The environment variable wins; otherwise the path fixed at build time is used.
std::string SourceDir() {
    const char* source = std::getenv("TRACTVIEW_SOURCE_DIR");
    return source ? source : KOVASRC_BENCH_SOURCE_DIR;
}

// True only when the shell command exits with status 0.
bool RunCommand(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// PQexec runs the whole semicolon-separated string and answers for the last command, or for the
// first one that fails, so LoadLayers' single call is judged as one.
bool RunSql(PGconn* pg, const std::string& statement) {
    PGresult* result = PQexec(pg, statement.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok)
        std::cerr << "kovasrc_bench: " << PQerrorMessage(pg);
    PQclear(result);
    return ok;
}

// Points and small octagons spread evenly (a low-discrepancy sequence) over
// the conterminous United States, each with a name and a value.
bool LoadLayers() {
    const std::string conninfo = "host=" + gSocketDir + " port=55432 user=postgres dbname=postgres";
    PGconn* pg = PQconnectdb(conninfo.c_str());
    // x = -125 + 58 * frac(n * a) falls in [-125, -67) and y = 24 + 25 * frac(n * b) in [24, 49);
    // n = 1 gives about (-89.15, 42.87). The subquery is left open at the series' upper bound,
    // which each insert appends along with ") n) s".
    const std::string spread =
        "SELECT n, -125 + 58 * (n * 0.6180339887498949 - floor(n * 0.6180339887498949)) AS x,"
        " 24 + 25 * (n * 0.7548776662466927 - floor(n * 0.7548776662466927)) AS y"
        " FROM generate_series(1, ";
    // If the connection fails, the && skips the SQL. Polygons are buffers of radius 0.02 with 2
    // segments per quarter circle, giving octagons. Indexes are built after the inserts, and
    // ANALYZE gives the planner statistics before any timing.
    const bool ok =
        PQstatus(pg) == CONNECTION_OK &&
        RunSql(pg,
               "CREATE TABLE bench_points (id serial PRIMARY KEY, name varchar(20), value float8,"
               " shape geometry(Point, 4326));"
               "INSERT INTO bench_points (name, value, shape) SELECT 'point ' || n, x * y,"
               " ST_SetSRID(ST_MakePoint(x, y), 4326) FROM (" +
                   spread + std::to_string(kPoints) +
                   ") n) s;"
                   "CREATE INDEX ON bench_points USING gist (shape);"
                   "CREATE TABLE bench_polygons (id serial PRIMARY KEY, name varchar(20),"
                   " value float8, shape geometry(Polygon, 4326));"
                   "INSERT INTO bench_polygons (name, value, shape) SELECT 'polygon ' || n, x * y,"
                   " ST_Buffer(ST_SetSRID(ST_MakePoint(x, y), 4326), 0.02, 2) FROM (" +
                   spread + std::to_string(kPolygons) +
                   ") n) s;"
                   "CREATE INDEX ON bench_polygons USING gist (shape);"
                   "ANALYZE bench_points; ANALYZE bench_polygons;");
    // Called even when the connection failed, because PQconnectdb returns an object in either
    // case.
    PQfinish(pg);
    return ok;
}

// x steps 56/64 degrees from -124, and (i * 37) % 64 visits each of 0..63 once since 37 is odd, so
// every y row is used once; i = 1 gives x = -123.125, y ≈ 38.30. All windows lie inside the data's
// extent.
std::vector<ERectangle> Windows() {
    std::vector<ERectangle> windows;
    for (int i = 0; i < kWindows; ++i) {
        const double x = -124 + 56.0 * i / kWindows;
        const double y = 25 + 23.0 * ((i * 37) % kWindows) / kWindows;
        windows.emplace_back(x, y, x + kWindowSize, y + kWindowSize);
    }
    return windows;
}

// The plug-in connected to the benchmark's server, one layer open.
class PluginLayer {
  public:
    // Each step runs only if the one before succeeded; a failure leaves the later members empty
    // and table() null. The members are destroyed in reverse order, so the table goes before its
    // workspace, source and factory.
    explicit PluginLayer(const std::string& layer)
        : m_factory(static_cast<EDataSourceFactory*>(DllLoadFactory())) {
        m_source = m_factory->CreateDataSource(kKovaServerPrefix + gSocketDir, "postgres", "",
                                               "55432:postgres");
        if (m_source)
            m_workspace = m_source->OpenWorkspace("Default");
        if (m_workspace)
            m_table.reset(static_cast<EKovaTable*>(m_workspace->OpenTable(layer).release()));
    }
    // Null both when the table never opened and when it is not open; each benchmark skips on null.
    EKovaTable* table() const { return m_table && m_table->IsOpen() ? m_table.get() : nullptr; }

  private:
    std::unique_ptr<EDataSourceFactory> m_factory;
    std::unique_ptr<EDataSource> m_source;
    std::unique_ptr<EWorkspace> m_workspace;
    std::unique_ptr<EKovaTable> m_table;
};

// Reads every record with its shape and one value; answers the count.
long ReadAll(ERecordSet& set) {
    long count = 0;
    // Ends at EOF or when MoveNext reports no more; an empty set counts 0.
    for (bool more = true; more && !set.IsEOF(); more = set.MoveNext()) {
        std::unique_ptr<EShape> shape = set.GetShape();
        benchmark::DoNotOptimize(shape);
        benchmark::DoNotOptimize(set.GetFieldValue("value"));
        ++count;
    }
    return count;
}

// The same through OGR: every feature with its geometry and one value.
long ReadAll(OGRLayerH layer) {
    long count = 0;
    // The same layer serves every iteration, so reading must restart each time or later passes
    // would find nothing.
    OGR_L_ResetReading(layer);
    const int value = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "value");
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        benchmark::DoNotOptimize(OGR_F_GetGeometryRef(feature));
        benchmark::DoNotOptimize(OGR_F_GetFieldAsDouble(feature, value));
        // The geometry belongs to the feature, so it is read before the feature is destroyed.
        OGR_F_Destroy(feature);
        ++count;
    }
    return count;
}

class OgrLayer {
  public:
    // tables= limits the dataset to the one table, which is then found by name.
    explicit OgrLayer(const std::string& table) {
        const std::string name =
            "PG:host=" + gSocketDir + " port=55432 user=postgres dbname=postgres tables=" + table;
        m_dataset =
            GDALOpenEx(name.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (m_dataset)
            m_layer = GDALDatasetGetLayerByName(m_dataset, table.c_str());
    }
    // Closing the dataset also ends its layer; m_layer is not used after this.
    ~OgrLayer() {
        if (m_dataset)
            GDALClose(m_dataset);
    }
    OGRLayerH layer() const { return m_layer; }

  private:
    GDALDatasetH m_dataset = nullptr;
    OGRLayerH m_layer = nullptr;
};

// Indexed by the benchmark argument, 0 for points and 1 for polygons; both arrays name the same
// two tables, one for the plug-in and one for OGR.
const char* const kLayers[] = {"bench_points.shape.Points", "bench_polygons.shape.Polygons"};
const char* const kTables[] = {"bench_points", "bench_polygons"};

// Checks the count from the last iteration; items processed is iterations times that count, so
// throughput shows in features per second.
void Finish(benchmark::State& state, long features, long expected) {
    if (features != expected)
        state.SkipWithError("read a different number of features than the layer has");
    state.counters["features"] = static_cast<double>(features);
    state.SetItemsProcessed(state.iterations() * features);
}

// A new record set each iteration, so every timing includes setting up the query.
void BM_ReadAllPlugin(benchmark::State& state) {
    PluginLayer layer(kLayers[state.range(0)]);
    if (!layer.table())
        return state.SkipWithError("the plug-in cannot open the layer");
    long features = 0;
    for (auto _ : state) {
        std::unique_ptr<ERecordSet> set = layer.table()->CreateRecordSet("", nullptr);
        features = ReadAll(*set);
    }
    Finish(state, features, state.range(0) == 0 ? kPoints : kPolygons);
}

// The dataset is opened once, outside the timed loop, and each pass reads the layer again.
void BM_ReadAllOgrPG(benchmark::State& state) {
    OgrLayer layer(kTables[state.range(0)]);
    if (!layer.layer())
        return state.SkipWithError("GDAL's PostgreSQL driver cannot open the table");
    long features = 0;
    for (auto _ : state)
        features = ReadAll(layer.layer());
    Finish(state, features, state.range(0) == 0 ? kPoints : kPolygons);
}

// One search per iteration, windows taken in turn; features found per query.
void BM_WindowSearchPlugin(benchmark::State& state) {
    PluginLayer layer(kLayers[state.range(0)]);
    if (!layer.table())
        return state.SkipWithError("the plug-in cannot open the layer");
    const std::vector<ERectangle> windows = Windows();
    long found = 0, queries = 0;
    for (auto _ : state) {
        // Windows are reused in turn: the 65th query uses window 0 again.
        const ERectangle& window = windows[queries++ % kWindows];
        std::unique_ptr<ERecordSet> set =
            layer.table()->SearchByShape(window, EFeatureTable::kExtentOverlap, true, "", nullptr);
        found += ReadAll(*set);
    }
    state.counters["found per query"] = static_cast<double>(found) / queries;
}

void BM_WindowSearchOgrPG(benchmark::State& state) {
    OgrLayer layer(kTables[state.range(0)]);
    if (!layer.layer())
        return state.SkipWithError("GDAL's PostgreSQL driver cannot open the table");
    const std::vector<ERectangle> windows = Windows();
    long found = 0, queries = 0;
    for (auto _ : state) {
        const ERectangle& window = windows[queries++ % kWindows];
        // Each call replaces the previous filter, and ReadAll restarts reading under it.
        OGR_L_SetSpatialFilterRect(layer.layer(), window.minX, window.minY, window.maxX,
                                   window.maxY);
        found += ReadAll(layer.layer());
    }
    state.counters["found per query"] = static_cast<double>(found) / queries;
}

// Argument 0 reads the points, 1 the polygons.
BENCHMARK(BM_ReadAllPlugin)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is the measure because much of the work happens in the server process, which this
// process's CPU time does not count.
BENCHMARK(BM_ReadAllOgrPG)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowSearchPlugin)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WindowSearchOgrPG)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// Flags are parsed before the server starts, so a bad command line never starts one.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the new folder's name.
    char pattern[] = "/tmp/kovasrc-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::cerr << "kovasrc_bench: cannot make a folder for the server\n";
        return 1;
    }
    gSocketDir = pattern;  // the server's folder, removed by pgtest stop
    const std::string pgtest = SourceDir() + "/scripts/pgtest";
    if (!RunCommand(pgtest + " start " + gSocketDir + " >/dev/null")) {
        std::cerr << "kovasrc_bench: the PostgreSQL server did not start\n";
        // A stop after a failed start removes whatever the start left behind.
        RunCommand(pgtest + " stop " + gSocketDir + " >/dev/null");
        return 1;
    }
    int status = 1;
    // The benchmarks run only when both layers loaded; otherwise status stays 1.
    if (LoadLayers()) {
        GDALAllRegister();
        benchmark::RunSpecifiedBenchmarks();
        status = 0;
    }
    benchmark::Shutdown();
    // Runs on every path that started the server, after the benchmarks finish.
    RunCommand(pgtest + " stop " + gSocketDir + " >/dev/null");
    return status;
}
