// Reads real DXF, DGN and DWG drawings with our readers and with GDAL's DXF,
// DGN and CAD drivers (every feature of every layer through OGR), then prints
// how many times faster ours was for each file. GDAL's CAD driver reads R2000
// DWG files only, so those are the DWG files compared with it; every DWG file
// with a DXF twin beside it is also compared with our read of the twin. A
// generated DXF drawing of about 50 MB joins the real ones. Counters: MB/s,
// features on both sides, and the drawing's bytes per MB of file.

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
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GeneratedDrawing.h"
#include "plugins/draftsrc/drawings/OpenDrawing.h"
#include "plugins/draftsrc/dwg/DwgSections.h"

namespace {

namespace fs = std::filesystem;
using draftsrc::CadDrawing;

constexpr double kMegabyte = 1024.0 * 1024.0;

std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The entities of the drawing's own list that GDAL would make a feature of:
// not the vertices, faces, attributes and ends that belong to another.
int64_t CountFeatures(const CadDrawing& drawing) {
    int64_t features = 0;
    for (const draftsrc::CadEntity* record = drawing.firstEntity; record != nullptr;
         record = record->next) {
        switch (record->kind) {
            case draftsrc::kCadFlatVertex:
            case draftsrc::kCad3DVertex:
            case draftsrc::kCadFaceRecord:
            case draftsrc::kCadAttribute:
            case draftsrc::kCadEndSequence:
                break;
            default:
                ++features;
        }
    }
    return features;
}

void ReadWithOurReader(benchmark::State& state, const std::string& path) {
    const double megabytes = static_cast<double>(fs::file_size(path)) / kMegabyte;
    double heapPerMegabyte = 0;
    int64_t features = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto drawing = draftsrc::OpenDrawing(path);
        heapPerMegabyte = static_cast<double>(HeapInUse() - before) / megabytes;
        if (!drawing) {
            state.SkipWithError("cannot read");
            return;
        }
        benchmark::DoNotOptimize(drawing->firstEntity);
        state.PauseTiming();
        features = CountFeatures(*drawing);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(path)));
    state.counters["drawing_bytes_per_MB"] = heapPerMegabyte;
    state.counters["features"] = static_cast<double>(features);
}

const char* GdalDriver(const std::string& path) {
    const fs::path extension = fs::path(path).extension();
    return extension == ".dgn" ? "DGN" : extension == ".dwg" ? "CAD" : "DXF";
}

void ReadWithGdal(benchmark::State& state, const std::string& path) {
    int64_t features = 0;
    for (auto _ : state) {
        features = 0;
        const char* drivers[] = {GdalDriver(path), nullptr};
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

    // One line of a ratio table: the peer's time over ours for one file.
    struct Comparison {
        std::string file;
        std::string ours;  // benchmark names
        std::string peer;
    };

    // From the median of the repetitions of each side, so that one disturbed
    // repetition does not set the figure.
    void PrintRatios(const char* title, const std::vector<Comparison>& rows) const {
        // CPU time counts too, because a shared machine stretches wall time.
        std::printf("\n%-58s wall    CPU\n", title);
        for (const Comparison& row : rows) {
            const auto ours = times_.find(row.ours);
            const auto peer = times_.find(row.peer);
            if (ours == times_.end() || Median(ours->second.wall) <= 0 ||
                Median(ours->second.cpu) <= 0) {
                continue;
            }
            if (peer == times_.end() || Median(peer->second.wall) <= 0) {
                std::printf("  %-54s   (the peer does not read it)\n", row.file.c_str());
                continue;
            }
            std::printf("  %-54s %6.1f %6.1f\n", row.file.c_str(),
                        Median(peer->second.wall) / Median(ours->second.wall),
                        Median(peer->second.cpu) / Median(ours->second.cpu));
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

// Registers each benchmark once, however many comparisons use it.
class Registry {
  public:
    std::string Add(const std::string& side, const fs::path& file,
                    void (*read)(benchmark::State&, const std::string&)) {
        const std::string name = side + "/" + file.filename().string();
        if (names_.insert(name).second) {
            benchmark::RegisterBenchmark(name.c_str(), read, file.string())
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2)
                ->Repetitions(5);
        }
        return name;
    }

  private:
    std::set<std::string> names_;
};

// The release a DWG file declares, when it is one our reader reads.
std::optional<draftsrc::DwgRelease> ReleaseOf(const fs::path& file) {
    uint8_t magic[6] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(magic), sizeof magic)) {
        return std::nullopt;
    }
    return draftsrc::DwgReleaseFromMagic(magic);
}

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
    // Every DWG drawing GDAL reads (R2000) against GDAL; every one of a
    // release we read with a DXF twin against our read of the twin.
    std::vector<fs::path> drawings;
    if (fs::is_directory(root / "cad/dwg")) {
        for (const fs::directory_entry& entry : fs::directory_iterator(root / "cad/dwg")) {
            if (entry.path().extension() == ".dwg") {
                drawings.push_back(entry.path());
            }
        }
    }
    std::sort(drawings.begin(), drawings.end());
    std::vector<fs::path> twinned;
    for (const fs::path& drawing : drawings) {
        const std::optional<draftsrc::DwgRelease> release = ReleaseOf(drawing);
        if (release == draftsrc::DwgRelease::R2000) {
            files.push_back(drawing);
        }
        if (release && fs::exists(fs::path(drawing).replace_extension(".dxf"))) {
            twinned.push_back(drawing);
        }
    }
    const fs::path folder =
        fs::temp_directory_path() / ("drawing-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path generated = folder / "generated_50MB.dxf";
    bench::WriteGeneratedDrawing(generated, 50u * 1024 * 1024);
    files.push_back(generated);

    Registry registry;
    std::vector<RatioReporter::Comparison> againstGdal;
    for (const fs::path& file : files) {
        againstGdal.push_back({file.filename().string(),
                               registry.Add("ours", file, ReadWithOurReader),
                               registry.Add("gdal", file, ReadWithGdal)});
    }
    std::vector<RatioReporter::Comparison> againstTwin;
    for (const fs::path& drawing : twinned) {
        const fs::path twin = fs::path(drawing).replace_extension(".dxf");
        againstTwin.push_back({drawing.filename().string(),
                               registry.Add("ours", drawing, ReadWithOurReader),
                               registry.Add("ours", twin, ReadWithOurReader)});
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("GDAL time / our time, medians (goals: DXF 5, DGN 3, DWG 3)", againstGdal);
    reporter.PrintRatios("Our DXF twin's time / our DWG time, medians (goal 2)", againstTwin);
    benchmark::Shutdown();
    fs::remove_all(folder);
    return 0;
}
