// Reads every feature with its shape from DXF drawings (a generated one of tens
// of MB among them) and DGN designs through the CAD tables of all four kinds, and
// the same files through GDAL's DXF and DGN drivers (every feature and geometry),
// in one run, side by side. Each side's feature and vertex counts show beside its
// times, so that a reader sees when the two do different work. Every DXF and DGN
// of the corpus is also read whole (hatches, splines, dimensions, leaders and the
// rest, "TablesWhole/") beside GDAL's reading of it. Also times the spatial index
// build and one search.

#include <benchmark/benchmark.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "GeneratedDrawing.h"
#include "plugins/draftsrc/source/CadDataSource.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadReadOption.h"
#include "plugins/draftsrc/source/CadTable.h"

namespace {

namespace fs = std::filesystem;
using draftsrc::CadTable;
using draftsrc::DrawingCache;

const char* const kDrawings[] = {"dxf/acadsharp_sample_AC1015_ascii.dxf",
                                 "dxf/acadsharp_sample_AC1015_binary.dxf",
                                 "dxf/libredwg_example_r12.dxf",
                                 "dxf/ezdxf_usa.dxf",
                                 "dxf/ezdxf_3dface.dxf",
                                 "dgn/ezdxf_underlay.dgn",
                                 "dgn/dgnlib_tag.dgn",
                                 "dgn/dgnlib_x.dgn",
                                 "dgn/gdal_smalltest.dgn",
                                 "dgn/gdal_seed_3d.dgn"};

fs::path CadFolder() {
    const char* data = std::getenv("TRACTVIEW_TESTDATA");
    return fs::path(data != nullptr ? data : TRACTVIEW_DEFAULT_TESTDATA) / "cad";
}

// What one side read: features and their vertices (a point counts as one).
struct Work {
    long features = 0;
    long vertices = 0;
};

void Report(benchmark::State& state, const Work& work) {
    state.counters["features"] = static_cast<double>(work.features);
    state.counters["vertices"] = static_cast<double>(work.vertices);
}

// Every table kind on the drawing, all open at once so that they share one
// read of it through a cache of their own, every shape built. The data source,
// when given, decides how the drawing is read.
Work ReadWithTables(const fs::path& path, draftsrc::CadDataSource* source = nullptr) {
    DrawingCache cache;
    std::vector<std::unique_ptr<CadTable>> tables;
    Work work;
    for (int32_t kind :
         {draftsrc::kCadPoints, draftsrc::kCadLines, draftsrc::kCadAreas, draftsrc::kCadTexts}) {
        CadTable& table = *tables.emplace_back(std::make_unique<CadTable>(
            source, path.parent_path().string(), path.filename().string(), kind, cache));
        table.Open();
        std::unique_ptr<EShape> shape = MakeShapeOfType(table.GetShapeType());
        work.features += table.GetNumRecords();
        for (long id = 1; id <= table.GetNumRecords(); ++id) {
            table.QueryShape(id, *shape);
            if (auto* multi = dynamic_cast<EMultiShape*>(shape.get())) {
                work.vertices += multi->GetNumPoints();
            } else {
                ++work.vertices;
            }
        }
    }
    return work;
}

long VertexCount(OGRGeometryH geometry) {
    const int parts = OGR_G_GetGeometryCount(geometry);
    if (parts == 0) {
        return OGR_G_GetPointCount(geometry);
    }
    long vertices = 0;
    for (int i = 0; i < parts; ++i) {
        vertices += VertexCount(OGR_G_GetGeometryRef(geometry, i));
    }
    return vertices;
}

Work ReadWithGdal(const fs::path& path) {
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    Work work;
    if (dataset == nullptr) {
        return work;
    }
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i) {
        OGRLayerH layer = GDALDatasetGetLayer(dataset, i);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) {
                ++work.features;
                work.vertices += VertexCount(geometry);
            }
            OGR_F_Destroy(feature);
        }
    }
    GDALClose(dataset);
    return work;
}

void BM_Tables(benchmark::State& state, const fs::path& path) {
    Work work;
    for (auto _ : state) {
        work = ReadWithTables(path);
    }
    Report(state, work);
}

void BM_TablesWhole(benchmark::State& state, const fs::path& path) {
    setenv(draftsrc::kReadWholeEnvironment, "1", 1);
    draftsrc::CadDataSource source("[CADLine]" + path.parent_path().string());
    unsetenv(draftsrc::kReadWholeEnvironment);
    Work work;
    for (auto _ : state) {
        work = ReadWithTables(path, &source);
    }
    Report(state, work);
}

void BM_Gdal(benchmark::State& state, const fs::path& path) {
    if (ReadWithGdal(path).features == 0) {
        // GDAL's DXF driver reads no binary DXF: there is nothing to compare.
        state.SkipWithError("GDAL reads no features from this file");
        return;
    }
    Work work;
    for (auto _ : state) {
        work = ReadWithGdal(path);
    }
    Report(state, work);
}

// The index is written into a temporary folder beside a copy of the drawing.
struct IndexedCopy {
    IndexedCopy() {
        folder = fs::temp_directory_path() / ("draftsrc-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        fs::copy_file(CadFolder() / kDrawings[0], folder / "plan.dxf",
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
    std::vector<fs::path> drawings;
    for (const char* name : kDrawings) {
        if (fs::exists(CadFolder() / name)) {
            drawings.push_back(CadFolder() / name);
        }
    }
    // Tens of MB, so that the times are long enough to compare.
    const fs::path generatedFolder =
        fs::temp_directory_path() / ("draftsrc-bench-drawing-" + std::to_string(getpid()));
    fs::create_directories(generatedFolder);
    drawings.push_back(generatedFolder / "generated_30MB.dxf");
    bench::WriteGeneratedDrawing(drawings.back(), 30u * 1024 * 1024);
    for (const fs::path& path : drawings) {
        const std::string name = path.filename().string();
        benchmark::RegisterBenchmark(("Tables/" + name).c_str(), BM_Tables, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Gdal/" + name).c_str(), BM_Gdal, path)
            ->Unit(benchmark::kMillisecond);
    }
    std::vector<fs::path> corpus;
    for (const char* folder : {"dxf", "dgn"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(CadFolder() / folder, error)) {
            corpus.push_back(entry.path());
        }
    }
    std::sort(corpus.begin(), corpus.end());
    for (const fs::path& path : corpus) {
        const std::string name = path.filename().string();
        benchmark::RegisterBenchmark(("TablesWhole/" + name).c_str(), BM_TablesWhole, path)
            ->Unit(benchmark::kMillisecond);
        if (std::find(drawings.begin(), drawings.end(), path) == drawings.end()) {
            benchmark::RegisterBenchmark(("Gdal/" + name).c_str(), BM_Gdal, path)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("IndexBuild", BM_IndexBuild)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("IndexSearch", BM_IndexSearch)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(generatedFolder);
    return 0;
}
