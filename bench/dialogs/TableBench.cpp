// How long the table window takes to show its first rows: linking the layer's dBase
// table and reading the first batch. Long tables should open as fast as short ones.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTableView>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "platform/testsupport/TempFolder.h"
#include "viewer/dialogs/LazyTableModel.h"
#include "viewer/dialogs/frmTable.h"

namespace {

using tractview::test_support::TempFolder;

// A folder with an empty project database and a dBase table of `records` rows
// (an identifier, a name and a number), written once per size.
struct Fixture {
    // Writes both inputs into the fixture's folder: a SQLite project database whose MapInfo table
    // has no rows, and a dBase table made through GDAL's shapefile driver as a layer with no
    // geometry, holding three fields and `records` rows.
    explicit Fixture(int records) {
        sqlite3* db = nullptr;
        sqlite3_open(folder.str("project.db").c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE MapInfo (MapId INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(db);

        GDALAllRegister();
        GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
        GDALDatasetH ds =
            GDALCreate(driver, folder.str("sites.dbf").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(ds, "sites", nullptr, wkbNone, nullptr);
        const std::pair<const char*, OGRFieldType> fields[] = {
            {"SITE_ID", OFTInteger}, {"NAME", OFTString}, {"TONS", OFTReal}};
        for (const auto& [name, type] : fields) {
            OGRFieldDefnH fd = OGR_Fld_Create(name, type);
            if (type == OFTString) {
                // Only the name field gets a width; 24 characters hold the longest name written,
                // "Site 999999" (11 characters) at the million-row size.
                OGR_Fld_SetWidth(fd, 24);
            }
            OGR_L_CreateField(layer, fd, TRUE);
            OGR_Fld_Destroy(fd);
        }
        OGR_L_StartTransaction(layer);
        for (int i = 0; i < records; ++i) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            // Fields are set by position in the order they were created above; row 3, for example,
            // holds 3, "Site 3" and 1.5.
            OGR_F_SetFieldInteger(feature, 0, i);
            OGR_F_SetFieldString(feature, 1, ("Site " + std::to_string(i)).c_str());
            OGR_F_SetFieldDouble(feature, 2, i * 0.5);
            if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE) {
                // A failed insert stops the whole program instead of leaving a short table to be
                // timed.
                std::abort();
            }
            OGR_F_Destroy(feature);
        }
        OGR_L_CommitTransaction(layer);
        GDALClose(ds);
    }
    TempFolder folder{"tablebench"};
};

// Builds each size once and keeps it for the life of the program, so the files are written on the
// first call, outside the timed loop, and reused on later runs of the same size.
Fixture& fixture(int records) {
    static std::map<int, std::unique_ptr<Fixture>> made;
    auto& slot = made[records];
    if (!slot) {
        slot = std::make_unique<Fixture>(records);
    }
    return *slot;
}

void BM_TableFirstRows(benchmark::State& state) {
    Fixture& f = fixture(int(state.range(0)));
    // A fresh dialog on every iteration, so each timing covers linking the table and reading the
    // first batch from scratch.
    for (auto _ : state) {
        tractview::dialogs::frmTable table(nullptr);
        table.AccessDb = f.folder.str("project.db");
        table.DBaseDir = f.folder.str();
        table.DBaseFile = "sites";
        table.RecSrc = "sites";
        table.Update();
        // An empty model marks the run as failed and ends it, so it reports no time.
        if (table.model()->rowCount() == 0) {
            state.SkipWithError("no rows shown");
            break;
        }
        benchmark::DoNotOptimize(table.model()->index(0, 1).data());
    }
    state.counters["first_rows"] = tractview::dialogs::LazyTableModel::kDefaultBatch;
}
BENCHMARK(BM_TableFirstRows)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform the caller already chose; offscreen lets QApplication
    // start without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
