/*
 * Checks how stored filter text, made of description|patterns pairs, becomes a Qt name filter, and
 * which extension a save dialog adds to a typed name for the chosen pair.
 */
#include "platform/ui/FileFilter.h"

#include <gtest/gtest.h>

namespace tractview::ui {
namespace {

TEST(FileFilter, StoredFiltersBecomeQtFilters) {
    // Pairs are joined with ";;", and a pattern list split on ";" becomes space-separated with
    // blanks and trailing separators dropped. A description that already ends in those patterns in
    // parentheses is kept as is, but other parentheses get the patterns appended. An empty
    // description takes the patterns, a description with no patterns gets "(*)", and empty or
    // blank text gives an empty filter.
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

TEST(FileFilter, SaveDialogsAddTheChosenFiltersExtension) {
    constexpr const char* kCsv = "Comma-separated text (*.csv)|*.csv|All files|*.*";
    struct Case {
        const char* name;
        const char* filter;
        int chosen;
        const char* typed;
        const char* saved;
    };
    // chosen is the index of a pair. Only the first pattern's extension is added, and only when
    // the last path component has none; a leading dot does not count as one. An index past the
    // end, "*.*" or a wildcard extension adds nothing.
    const Case cases[] = {
        {"typed without extension", kCsv, 0, "/out/results", "/out/results.csv"},
        {"typed with its own extension", kCsv, 0, "/out/results.txt", "/out/results.txt"},
        {"a dot in the folder only", kCsv, 0, "/out.d/results", "/out.d/results.csv"},
        {"a hidden file's dot is no extension", kCsv, 0, "/out/.results", "/out/.results.csv"},
        {"stored backslashes", kCsv, 0, "C:\\out\\results", "C:\\out\\results.csv"},
        {"all files adds nothing", kCsv, 1, "/out/results", "/out/results"},
        {"no such filter", kCsv, 2, "/out/results", "/out/results"},
        {"first of several patterns", "Drawings|*.dxf;*.dgn", 0, "a", "a.dxf"},
        {"wildcard extension", "Any|*.x?z", 0, "a", "a"},
        {"no filter", "", 0, "a", "a"},
    };
    for (const Case& c : cases) {
        // filterExtension picks the extension and withDefaultExtension applies it; the cases test
        // the two together.
        EXPECT_EQ(withDefaultExtension(c.typed, filterExtension(c.filter, c.chosen)), c.saved)
            << c.name;
    }
}

}  // namespace
}  // namespace tractview::ui
