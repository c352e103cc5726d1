// Reads real DXF and DGN drawings with our readers and with GDAL's DXF and DGN
// drivers (every feature of every layer through OGR), then prints how many
// times faster ours was for each file. A generated DXF drawing of about 50 MB
// joins the real ones. Counters: MB/s and the drawing's bytes per MB of file.

#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <malloc.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "plugins/draftsrc/drawings/OpenDrawing.h"

namespace {

namespace fs = std::filesystem;
using draftsrc::CadDrawing;

constexpr double kMegabyte = 1024.0 * 1024.0;

// A flat drawing of about the given size: layers, a block, and a mix of the
// common entities, each on one of the layers.
void WriteGeneratedDrawing(const fs::path& path, std::uintmax_t targetBytes) {
    std::ofstream out(path, std::ios::binary);
    out << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$EXTMIN\n10\n0\n20\n0\n30\n0\n"
           "9\n$EXTMAX\n10\n100000\n20\n100000\n30\n0\n0\nENDSEC\n";
    out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n10\n";
    for (int layer = 0; layer < 10; ++layer) {
        out << "0\nLAYER\n2\nLAYER" << layer << "\n70\n0\n62\n" << layer + 1 << "\n6\nCONTINUOUS\n";
    }
    out << "0\nENDTAB\n0\nENDSEC\n";
    out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nMARK\n70\n0\n10\n0\n20\n0\n30\n0\n"
           "0\nLINE\n8\n0\n10\n-1\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n0\nENDBLK\n0\nENDSEC\n";
    out << "0\nSECTION\n2\nENTITIES\n";
    char buffer[1024];
    for (long i = 0; static_cast<std::uintmax_t>(out.tellp()) < targetBytes; ++i) {
        const double x = static_cast<double>(i % 1000) * 100.0 + 0.125;
        const double y = static_cast<double>(i / 1000) * 10.0 + 0.375;
        const int layer = static_cast<int>(i % 10);
        int n = 0;
        switch (i % 8) {
            case 0:
            case 1:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nLINE\n5\n%lX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0.0\n"
                                  "11\n%.6f\n21\n%.6f\n31\n0.0\n",
                                  i + 16, layer, x, y, x + 12.5, y + 3.25);
                break;
            case 2:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nLWPOLYLINE\n5\n%lX\n8\nLAYER%d\n90\n5\n70\n1\n"
                                  "10\n%.6f\n20\n%.6f\n10\n%.6f\n20\n%.6f\n42\n0.5\n"
                                  "10\n%.6f\n20\n%.6f\n10\n%.6f\n20\n%.6f\n10\n%.6f\n20\n%.6f\n",
                                  i + 16, layer, x, y, x + 10, y, x + 10, y + 10, x, y + 10, x + 5,
                                  y + 15);
                break;
            case 3:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nCIRCLE\n5\n%lX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0.0\n"
                                  "40\n%.6f\n",
                                  i + 16, layer, x, y, 2.5);
                break;
            case 4:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nARC\n5\n%lX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0.0\n"
                                  "40\n4.0\n50\n30.0\n51\n120.0\n",
                                  i + 16, layer, x, y);
                break;
            case 5:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nTEXT\n5\n%lX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0.0\n"
                                  "40\n2.5\n1\nSample %ld\n50\n15.0\n",
                                  i + 16, layer, x, y, i);
                break;
            case 6:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nPOLYLINE\n5\n%lX\n8\nLAYER%d\n66\n1\n10\n0\n20\n0\n30\n0\n"
                                  "70\n0\n0\nVERTEX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0\n"
                                  "0\nVERTEX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0\n"
                                  "0\nVERTEX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0\n0\nSEQEND\n",
                                  i + 16, layer, layer, x, y, layer, x + 7, y + 1, layer, x + 9,
                                  y + 8);
                break;
            default:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nPOINT\n5\n%lX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0.0\n",
                                  i + 16, layer, x, y);
                break;
        }
        out.write(buffer, n);
    }
    out << "0\nENDSEC\n0\nEOF\n";
}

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
                times_[name.substr(0, name.find("/min_time"))] = {run.GetAdjustedRealTime(),
                                                                  run.GetAdjustedCPUTime()};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios(const std::vector<std::string>& names) const {
        // CPU time counts too, because a shared machine stretches wall time.
        std::printf("\nGDAL time / our time (goals: DXF 5, DGN 3)  wall    CPU\n");
        for (const std::string& name : names) {
            const auto ours = times_.find("ours/" + name);
            const auto gdal = times_.find("gdal/" + name);
            if (ours == times_.end() || ours->second.wall <= 0 || ours->second.cpu <= 0) {
                continue;
            }
            if (gdal == times_.end() || gdal->second.wall <= 0) {
                std::printf("  %-40s   (GDAL does not read it)\n", name.c_str());
                continue;
            }
            std::printf("  %-40s %6.1f %6.1f\n", name.c_str(),
                        gdal->second.wall / ours->second.wall, gdal->second.cpu / ours->second.cpu);
        }
    }

  private:
    struct Times {
        double wall = 0;
        double cpu = 0;
    };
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
    const fs::path folder = fs::temp_directory_path() / ("drawing-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path generated = folder / "generated_50MB.dxf";
    WriteGeneratedDrawing(generated, 50u * 1024 * 1024);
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
