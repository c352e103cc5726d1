#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plugins/draftsrc/dgn/DgnReader.h"
#include "plugins/draftsrc/tests/DgnElementTypes.h"

namespace draftsrc {
namespace {

namespace fs = std::filesystem;
using test::ElementTypeOf;

std::vector<fs::path> RealDesigns() {
    const char* root = std::getenv("TRACTVIEW_TESTDATA");
    if (root == nullptr) {
        return {};
    }
    std::vector<fs::path> designs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(root) / "cad" / "dgn", error)) {
        if (entry.path().extension() == ".dgn") {
            designs.push_back(entry.path());
        }
    }
    std::sort(designs.begin(), designs.end());
    return designs;
}

// Records by element type, counting the components of cells (GDAL lists
// those as features of their own) but not those of complexes (GDAL folds
// them into the complex's geometry).
void CountRecords(const CadEntity* record, std::map<int, int>& counts) {
    for (; record != nullptr; record = record->next) {
        ++counts[ElementTypeOf(*record)];
        if (const auto* cell = EntityAs<CadCell>(record)) {
            CountRecords(cell->firstComponent, counts);
        }
    }
}

// The features GDAL's DGN driver reports, by their Type field.
std::map<int, int> CountGdalFeatures(const fs::path& path) {
    GDALAllRegister();
    std::map<int, int> counts;
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (dataset == nullptr) {
        ADD_FAILURE() << "GDAL cannot open " << path;
        return counts;
    }
    for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i) {
        OGRLayerH layer = GDALDatasetGetLayer(dataset, i);
        const int typeField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "Type");
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            ++counts[OGR_F_GetFieldAsInteger(feature, typeField)];
            OGR_F_Destroy(feature);
        }
    }
    GDALClose(dataset);
    return counts;
}

// Every real design reads, and for each element type the reader converts
// into features it has as many records as GDAL's driver has features. Two
// rules could part the counts but meet nothing in these designs: elements of
// a class above 1 (construction, dimension ...) give no record here, and
// cells whose header says they have no components are passed over. Cell
// headers and tags are not compared: GDAL lists no features for them.
TEST(DgnRealDesigns, RecordsMatchGdalFeatureCounts) {
    const std::vector<fs::path> designs = RealDesigns();
    if (designs.empty()) {
        GTEST_SKIP() << "no DGN designs under $TRACTVIEW_TESTDATA/cad/dgn";
    }
    const std::set<int> convertedTypes = {3, 4, 6, 11, 12, 14, 15, 16, 17, 36};
    for (const fs::path& path : designs) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_TRUE(IsDgnFile(path));
        const std::unique_ptr<CadDrawing> drawing = ReadDgnDrawing(path);
        ASSERT_NE(drawing, nullptr);
        EXPECT_EQ(drawing->sourceKind, kCadSourceDgn);
        EXPECT_EQ(drawing->LayerCount(), 64);

        std::map<int, int> ours;
        CountRecords(drawing->firstEntity, ours);
        const std::map<int, int> gdal = CountGdalFeatures(path);
        for (const auto& [type, count] : gdal) {
            EXPECT_TRUE(convertedTypes.count(type) != 0) << "GDAL reports type " << type;
        }
        for (int type : convertedTypes) {
            const auto gdalCount = gdal.find(type);
            const auto ourCount = ours.find(type);
            EXPECT_EQ(ourCount == ours.end() ? 0 : ourCount->second,
                      gdalCount == gdal.end() ? 0 : gdalCount->second)
                << "element type " << type;
        }
    }
}

}  // namespace
}  // namespace draftsrc
