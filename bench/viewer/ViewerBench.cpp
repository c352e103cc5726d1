// Start-up to the first complete draw of the sample's first map, and the time each
// of its layers takes to load.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <map>

#include "bench/viewer/SampleProject.h"
#include "platform/projectdb/Database.h"
#include "viewer/core/LayerLoader.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/ProjectFile.h"
#include "viewer/core/Startup.h"
#include "viewer/core/frmMain.h"
#include "viewer/mapcomponent/LayerList.h"
#include "viewer/mapcomponent/Map.h"

using namespace tractview;

// The main window's load sequence (project file, database, tree, map 1, its default
// view drawn at 1200 x 800). Layer data read once stay shared between loads, as
// they do when a map is opened again in one session.
static void BM_StartupToFirstDraw(benchmark::State& state) {
    for (auto _ : state) {
        core::programState() = {};
        core::frmMain window;
        window.MapArea()->setFixedSize(1200, 800);
        window.load({.showWindow = false, .openUserManual = false});
        benchmark::DoNotOptimize(window.MapArea()->picture().bits());
    }
}
BENCHMARK(BM_StartupToFirstDraw)->Unit(benchmark::kMillisecond);

// LoadMapLayers on map 1. The progress call before each layer splits the time, so each
// layer's mean milliseconds become a counter named after it.
static void BM_LoadMapLayersPerLayer(benchmark::State& state) {
    core::programState() = {};
    core::readProjectFile({});
    projectdb::Database db(core::programFile(core::programState().ProjectDbName));
    core::cMapInfo map;
    map.MapId = 1;
    map.MapName = "Conterminous US";
    map.DefaultViewId = 1;
    std::map<std::string, double> milliseconds;
    using Clock = std::chrono::steady_clock;
    std::string current;
    Clock::time_point started;
    const auto close = [&] {
        if (!current.empty()) {
            milliseconds[current] +=
                std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        }
    };
    core::LayerLoadOptions options;
    options.progress = [&](const std::string& name, int, int) {
        close();
        current = name;
        started = Clock::now();
    };
    for (auto _ : state) {
        mapcomponent::LayerList list;
        core::ThemeCollection themes;
        current.clear();
        const bool loaded =
            core::LoadMapLayers(db, map, list, core::programState().DataPath, themes, options)
                .complete;
        close();
        if (!loaded) {
            state.SkipWithError("the sample map did not load");
            break;
        }
    }
    for (const auto& [name, total] : milliseconds) {
        state.counters[name + " ms"] = total / double(state.iterations());
    }
}
BENCHMARK(BM_LoadMapLayersPerLayer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bench::useSampleProject();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
