// A main window on a small project for the query windows: a point layer "People" with
// text fields ID, A, B and a number N, the polygons, lines and image of the core fixture,
// all in one view. Unscripted questions throw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/core/Theme.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/tests/ProjectFixture.h"

namespace tractview::dialogs::test {

struct LayerRow {
    int id;
    std::string name;
    std::string shapeFile;
    int symbolType;  // 0 marker, 1 line, 2 fill, 4 image
    std::string idField;
    std::string shapePath = "data";
};

class QueryWindowTest : public core::test::ProjectTest {
  protected:
    void SetUp() override;

    // The fixture's layers.
    static std::vector<LayerRow> smallLayers();
    // A project of one map and one view showing the layers, loaded into a main window.
    // dataPath is the stored folder the layers' ShapePath lies under.
    // database names the project database file (a test may build several).
    std::unique_ptr<core::frmMain> loadProject(const std::vector<LayerRow>& layers,
                                               const std::string& dataPath,
                                               const std::string& database = "project.db");
    std::unique_ptr<core::frmMain> loadSmallProject();

    // Whether the project database answers for a table (linked or its own).
    static bool tableReadable(core::frmMain& window, const std::string& table);
    static core::ThemePtr theme(core::frmMain& window, const std::string& name);
    // Feature numbers of a selection, in order.
    static std::vector<std::uint32_t> selected(core::frmMain& window, const std::string& name);
    // The texts of the recorded message boxes.
    std::vector<std::string> messageTexts() const;
};

}  // namespace tractview::dialogs::test
