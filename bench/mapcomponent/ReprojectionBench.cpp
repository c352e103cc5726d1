// A layer in another coordinate system than its map against the same layer stored in
// the map's system (NAD83 / Conus Albers): the first draw (file read, conversion and
// drawing into a 1280 x 800 picture) and the draws after it. Vectors: the 1.3-million-
// vertex state polygons; images: the Conus relief. The copies in degrees are made once
// per run with GDAL's own translate and warp.

#include <benchmark/benchmark.h>
#include <gdal_utils.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/GdalSupport.h"
#include "viewer/mapcomponent/ImageLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace mapcomponent::bench {
namespace {

struct Files {
    QTemporaryDir folder;
    QString polygons, polygonsInDegrees;  // the same features, Albers and degrees
    QString relief, reliefInDegrees;
};

// Runs a GDAL utility's options on `from` into `to`; false when it fails.
template <typename Options, typename MakeOptions, typename FreeOptions, typename Run>
bool convert(const QString& from, const QString& to, std::vector<const char*> arguments,
             MakeOptions make, FreeOptions release, Run run) {
    arguments.push_back(nullptr);
    Options* options = make(const_cast<char**>(arguments.data()), nullptr);
    GDALDatasetH source =
        GDALOpenEx(from.toUtf8().constData(), GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    bool ok = false;
    if (source != nullptr && options != nullptr) {
        GDALDatasetH result = run(to.toUtf8().constData(), source, options);
        ok = result != nullptr;
        if (ok) {
            GDALClose(result);
        }
    }
    if (source != nullptr) {
        GDALClose(source);
    }
    release(options);
    return ok;
}

std::unique_ptr<Files> makeFiles() {
    registerGdalDrivers();
    const QString gis =
        qEnvironmentVariable("TRACTVIEW_TESTDATA", TRACTVIEW_DEFAULT_TESTDATA) + "/gis";
    auto files = std::make_unique<Files>();
    files->polygons = gis + "/big/us_states_dcw_conus.shp";
    files->relief = gis + "/conus/relief_conus.tif";
    if (!QFileInfo(files->polygons).isFile() || !QFileInfo(files->relief).isFile() ||
        !files->folder.isValid()) {
        return nullptr;
    }
    std::fprintf(stderr, "preparing copies in degrees in %s ...\n",
                 files->folder.path().toUtf8().constData());
    files->polygonsInDegrees = files->folder.filePath("states_degrees.shp");
    files->reliefInDegrees = files->folder.filePath("relief_degrees.tif");
    const bool vectors = convert<GDALVectorTranslateOptions>(
        files->polygons, files->polygonsInDegrees, {"-t_srs", "EPSG:4326"},
        GDALVectorTranslateOptionsNew, GDALVectorTranslateOptionsFree,
        [](const char* to, GDALDatasetH source, GDALVectorTranslateOptions* options) {
            return GDALVectorTranslate(to, nullptr, 1, &source, options, nullptr);
        });
    const bool image = convert<GDALWarpAppOptions>(
        files->relief, files->reliefInDegrees, {"-t_srs", "EPSG:4326", "-r", "bilinear"},
        GDALWarpAppOptionsNew, GDALWarpAppOptionsFree,
        [](const char* to, GDALDatasetH source, GDALWarpAppOptions* options) {
            return GDALWarp(to, nullptr, 1, &source, options, nullptr);
        });
    return vectors && image ? std::move(files) : nullptr;
}

Files* files() {
    static const std::unique_ptr<Files> made = makeFiles();
    return made.get();
}

const CoordinateSystem& conusAlbers() {
    static const CoordinateSystem system = CoordinateSystem::fromText("EPSG:5070");
    return system;
}

// The layer of a shapefile or an image, in the map's system; read when first drawn.
std::shared_ptr<Layer> openLayer(const QString& file) {
    if (file.endsWith(".tif")) {
        auto image = std::make_shared<ImageLayer>();
        return image->setFile(file, conusAlbers()) ? image : nullptr;
    }
    DataConnection connection;
    connection.setDatabase(QFileInfo(file).absolutePath());
    if (!connection.connect()) {
        return nullptr;
    }
    GeoDatasetPtr dataset = connection.findGeoDataset(QFileInfo(file).completeBaseName());
    if (!dataset) {
        return nullptr;
    }
    dataset->setTargetSystem(conusAlbers());
    auto layer = std::make_shared<FeatureLayer>();
    layer->setGeoDataset(dataset);
    layer->symbol().color = rgbColor(128, 128, 128);
    return layer;
}

// Arguments: 0 vectors, 1 image; 0 stored in the map's system, 1 in degrees.
QString fileFor(const benchmark::State& state) {
    Files* f = files();
    const bool image = state.range(0) == 1, degrees = state.range(1) == 1;
    return image ? (degrees ? f->reliefInDegrees : f->relief)
                 : (degrees ? f->polygonsInDegrees : f->polygons);
}

void label(benchmark::State& state) {
    state.SetLabel(std::string(state.range(0) == 1 ? "image" : "polygons") +
                   (state.range(1) == 1 ? " in degrees" : " in the map's system"));
}

void BM_FirstDraw(benchmark::State& state) {
    if (files() == nullptr) {
        state.SkipWithError("the shared GIS data are absent");
        return;
    }
    const QString file = fileFor(state);
    for (auto _ : state) {
        Map map;
        map.resize(1280, 800);
        auto layer = openLayer(file);  // read and converted in every iteration
        if (!layer) {
            state.SkipWithError("the layer does not open");
            return;
        }
        map.Layers().add(layer);
        map.setExtent(map.fullExtent());
        map.Refresh();
        benchmark::DoNotOptimize(map.picture().constBits());
    }
    label(state);
}
BENCHMARK(BM_FirstDraw)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_LaterDraw(benchmark::State& state) {
    if (files() == nullptr) {
        state.SkipWithError("the shared GIS data are absent");
        return;
    }
    Map map;
    map.resize(1280, 800);
    auto layer = openLayer(fileFor(state));
    if (!layer) {
        state.SkipWithError("the layer does not open");
        return;
    }
    map.Layers().add(layer);
    map.setExtent(map.fullExtent());
    map.Refresh();  // the first draw reads and converts
    for (auto _ : state) {
        map.Refresh();
        benchmark::DoNotOptimize(map.picture().constBits());
    }
    label(state);
}
BENCHMARK(BM_LaterDraw)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mapcomponent::bench

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
