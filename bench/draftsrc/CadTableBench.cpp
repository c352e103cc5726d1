// Reads every feature with its shape from large DXF drawings through the CAD
// tables of all four kinds, and the same files through GDAL's DXF driver
// (every feature and geometry), in one run, side by side. Also times the spatial index build and
// one search.

#include <benchmark/benchmark.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadTable.h"

namespace {

namespace fs = std::filesystem;
using draftsrc::CadTable;
using draftsrc::DrawingCache;

const char* const kFiles[] = {"acadsharp_sample_AC1015_ascii.dxf",
                              "acadsharp_sample_AC1015_binary.dxf", "libredwg_example_r12.dxf",
                              "ezdxf_usa.dxf", "ezdxf_3dface.dxf"};

fs::path DataFolder() {
    const char* data = std::getenv("TRACTVIEW_TESTDATA");
    return fs::path(data != nullptr ? data : TRACTVIEW_DEFAULT_TESTDATA) / "cad" / "dxf";
}

// Every table kind on the drawing, all open at once so that they share one
// read of it through a cache of their own, every shape built.
long ReadWithTables(const std::string& name) {
    DrawingCache cache;
    std::vector<std::unique_ptr<CadTable>> tables;
    long points = 0;
    for (int32_t kind :
         {draftsrc::kCadPoints, draftsrc::kCadLines, draftsrc::kCadAreas, draftsrc::kCadTexts}) {
        CadTable& table = *tables.emplace_back(
            std::make_unique<CadTable>(nullptr, DataFolder().string(), name, kind, cache));
        table.Open();
        std::unique_ptr<EShape> shape = MakeShapeOfType(table.GetShapeType());
        for (long id = 1; id <= table.GetNumRecords(); ++id) {
            table.QueryShape(id, *shape);
            if (auto* multi = dynamic_cast<EMultiShape*>(shape.get())) {
                points += multi->GetNumPoints();
            } else {
                ++points;
            }
        }
    }
    return points;
}

long ReadWithGdal(const std::string& path) {
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    long features = 0;
    if (dataset == nullptr) {
        return 0;
    }
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i) {
        OGRLayerH layer = GDALDatasetGetLayer(dataset, i);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) {
                features += OGR_G_GetGeometryType(geometry) != wkbUnknown;
            }
            OGR_F_Destroy(feature);
        }
    }
    GDALClose(dataset);
    return features;
}

void BM_Tables(benchmark::State& state, const char* name) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadWithTables(name));
    }
}

void BM_Gdal(benchmark::State& state, const char* name) {
    const std::string path = (DataFolder() / name).string();
    if (ReadWithGdal(path) == 0) {
        // GDAL's DXF driver reads no binary DXF: there is nothing to compare.
        state.SkipWithError("GDAL reads no features from this file");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadWithGdal(path));
    }
}

// The index is written into a temporary folder beside a copy of the drawing.
struct IndexedCopy {
    IndexedCopy() {
        folder = fs::temp_directory_path() / ("draftsrc-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::copy_file(DataFolder() / kFiles[0], folder / "plan.dxf",
                      fs::copy_options::overwrite_existing);
    }
    ~IndexedCopy() { fs::remove_all(folder); }
    fs::path folder;
};

void BM_IndexBuild(benchmark::State& state) {
    IndexedCopy copy;
    CadTable table(nullptr, copy.folder.string(), "plan.dxf", draftsrc::kCadLines);
    table.Open();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.BuildSpatialIndex(true));
    }
    state.counters["features"] = static_cast<double>(table.GetNumRecords());
}

void BM_IndexSearch(benchmark::State& state) {
    IndexedCopy copy;
    CadTable table(nullptr, copy.folder.string(), "plan.dxf", draftsrc::kCadLines);
    table.Open();
    table.BuildSpatialIndex(true);
    const ERectangle extent = table.GetExtent();
    const double w = extent.Width() / 10;
    const double h = extent.Height() / 10;
    long query = 0;
    for (auto _ : state) {
        const double x = extent.minX + w * static_cast<double>(query % 9);
        const double y = extent.minY + h * static_cast<double>((query / 9) % 9);
        ++query;
        RecNumSet set(table.GetNumRecords(), true);
        benchmark::DoNotOptimize(table.SpatialCandidates(ERectangle(x, y, x + w, y + h), set));
    }
}

}  // namespace

int main(int argc, char** argv) {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);  // GDAL warns of every unclosed ring
    for (const char* name : kFiles) {
        benchmark::RegisterBenchmark((std::string("Tables/") + name).c_str(), BM_Tables, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Gdal/") + name).c_str(), BM_Gdal, name)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("IndexBuild", BM_IndexBuild)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("IndexSearch", BM_IndexSearch)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
