#include "platform/ui/FileFilter.h"

#include <gtest/gtest.h>

namespace tractview::ui {
namespace {

TEST(FileFilter, StoredFiltersBecomeQtFilters) {
    const std::pair<std::string, std::string> cases[] = {
        {"Plexora Access Database (*.mdb)|*.mdb", "Plexora Access Database (*.mdb)"},
        {"Text|*.txt", "Text (*.txt)"},
        {"Drawings (*.dxf;*.dgn)|*.dxf;*.dgn|All files|*.*",
         "Drawings (*.dxf *.dgn);;All files (*.*)"},
        {"Shapefiles (ESRI)|*.shp", "Shapefiles (ESRI) (*.shp)"},  // not patterns: kept
        {"A|*.a; *.b ;", "A (*.a *.b)"},
        {"|*.csv", "*.csv (*.csv)"},
        {"(*.mdb)|*.mdb", "(*.mdb)"},
        {"Only a description", "Only a description (*)"},
        {"Images|*.tif|Worlds", "Images (*.tif);;Worlds (*)"},
        {"", ""},
        {"  ", ""},
    };
    for (const auto& [stored, qt] : cases) {
        EXPECT_EQ(toQtFileFilter(stored), qt) << "stored: " << stored;
    }
}

}  // namespace
}  // namespace tractview::ui
