// Reads real DXF and DGN drawings with our readers and with GDAL's DXF and DGN
// drivers (every feature of every layer through OGR), then prints how many
// times faster ours was for each file. A generated DXF drawing of about 50 MB
// joins the real ones. Counters: MB/s and the drawing's bytes per MB of file.

#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <malloc.h>
#include <ogr_api.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "GeneratedDrawing.h"
#include "plugins/draftsrc/drawings/OpenDrawing.h"

namespace {

namespace fs = std::filesystem;
using draftsrc::CadDrawing;

constexpr double kMegabyte = 1024.0 * 1024.0;

std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void ReadWithOurReader(benchmark::State& state, const std::string& path) {
    const double megabytes = static_cast<double>(fs::file_size(path)) / kMegabyte;
    double heapPerMegabyte = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto drawing = draftsrc::OpenDrawing(path);
        heapPerMegabyte = static_cast<double>(HeapInUse() - before) / megabytes;
        if (!drawing) {
            state.SkipWithError("cannot read");
            return;
        }
        benchmark::DoNotOptimize(drawing->firstEntity);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(path)));
    state.counters["drawing_bytes_per_MB"] = heapPerMegabyte;
}

void ReadWithGdal(benchmark::State& state, const std::string& path) {
    int64_t features = 0;
    for (auto _ : state) {
        features = 0;
        const bool design = fs::path(path).extension() == ".dgn";
        const char* drivers[] = {design ? "DGN" : "DXF", nullptr};
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
        if (dataset == nullptr) {
            state.SkipWithError("GDAL cannot open");
            return;
        }
        for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i) {
            OGRLayerH layer = GDALDatasetGetLayer(dataset, i);
            OGR_L_ResetReading(layer);
            while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
                ++features;
                OGR_F_Destroy(feature);
            }
        }
        GDALClose(dataset);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(path)));
    state.counters["features"] = static_cast<double>(features);
}

// Prints, after the usual table, how many times faster our reader was.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                const std::string name = run.benchmark_name();
                Times& times = times_[name.substr(0, name.find("/min_time"))];
                times.wall.push_back(run.GetAdjustedRealTime());
                times.cpu.push_back(run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // From the median of the repetitions of each side, so that one disturbed
    // repetition does not set the figure.
    void PrintRatios(const std::vector<std::string>& names) const {
        // CPU time counts too, because a shared machine stretches wall time.
        std::printf("\nGDAL time / our time, medians (goals: DXF 5, DGN 3)  wall    CPU\n");
        for (const std::string& name : names) {
            const auto ours = times_.find("ours/" + name);
            const auto gdal = times_.find("gdal/" + name);
            if (ours == times_.end() || Median(ours->second.wall) <= 0 ||
                Median(ours->second.cpu) <= 0) {
                continue;
            }
            if (gdal == times_.end() || Median(gdal->second.wall) <= 0) {
                std::printf("  %-40s   (GDAL does not read it)\n", name.c_str());
                continue;
            }
            std::printf("  %-40s %6.1f %6.1f\n", name.c_str(),
                        Median(gdal->second.wall) / Median(ours->second.wall),
                        Median(gdal->second.cpu) / Median(ours->second.cpu));
        }
    }

  private:
    struct Times {
        std::vector<double> wall;
        std::vector<double> cpu;
    };

    static double Median(std::vector<double> values) {
        if (values.empty()) {
            return 0;
        }
        const std::size_t middle = values.size() / 2;
        std::nth_element(values.begin(), values.begin() + middle, values.end());
        if (values.size() % 2 == 1) {
            return values[middle];
        }
        const double upper = values[middle];
        return (upper + *std::max_element(values.begin(), values.begin() + middle)) / 2;
    }

    std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GDALAllRegister();
    CPLSetConfigOption("CPL_LOG", "/dev/null");  // GDAL's warnings about the drawings

    const char* testdata = std::getenv("TRACTVIEW_TESTDATA");
    const fs::path root = testdata != nullptr ? testdata : TRACTVIEW_DEFAULT_TESTDATA;
    std::vector<fs::path> files;
    for (const char* name :
         {"cad/dxf/acadsharp_sample_AC1015_ascii.dxf", "cad/dxf/acadsharp_sample_AC1015_binary.dxf",
          "cad/dwg/example_2000.dxf", "cad/dxf/libredwg_example_r12.dxf",
          "cad/dgn/ezdxf_underlay.dgn", "cad/dgn/dgnlib_tag.dgn", "cad/dgn/dgnlib_x.dgn",
          "cad/dgn/gdal_smalltest.dgn"}) {
        if (fs::exists(root / name)) {
            files.push_back(root / name);
        }
    }
    const fs::path folder =
        fs::temp_directory_path() / ("drawing-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path generated = folder / "generated_50MB.dxf";
    bench::WriteGeneratedDrawing(generated, 50u * 1024 * 1024);
    files.push_back(generated);

    std::vector<std::string> names;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        names.push_back(name);
        benchmark::RegisterBenchmark(("ours/" + name).c_str(), ReadWithOurReader, file.string())
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark(("gdal/" + name).c_str(), ReadWithGdal, file.string())
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios(names);
    benchmark::Shutdown();
    fs::remove_all(folder);
    return 0;
}
