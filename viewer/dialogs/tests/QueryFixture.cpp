/*
 * Builds the fixture that the query and find tests share. SetUp makes any unscripted UI question
 * throw, then writes the core fixture's data and a four-point "people" shapefile. loadProject
 * writes the project settings file and an SQL database with one map, one view and the given
 * layers, then loads a hidden main window on them. The static helpers read back what a loaded
 * window holds: whether a table is readable, a theme, its selected feature numbers, and the texts
 * of recorded message boxes. SetUp must run before loadProject, because loading reads the files
 * SetUp wrote.
 */
#include "viewer/dialogs/tests/QueryFixture.h"

#include <ogr_core.h>

#include <QDir>

#include "platform/projectdb/Database.h"
#include "platform/projectdb/DatabaseError.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::dialogs::test {

void QueryWindowTest::SetUp() {
    ProjectTest::SetUp();
    // A UI call with no scripted answer throws UnexpectedUiCall, so a test that forgets to script
    // a message or print answer fails at that call rather than blocking.
    ui_.setFailureHandler([](const std::string& description) {
        throw ui::UnexpectedUiCall("unexpected " + description);
    });
    writeData();
    using mapcomponent::test::writeShapefile;
    // The features are numbered 0..3 in this order: ID A, B, O'Brien and C, at (0,0) to (30,30).
    // The selections the query tests expect are these numbers. Record 0 has "xABy" in A and "xaby"
    // in B, so the find tests can tell a case-sensitive match from a case-insensitive one.
    writeShapefile(QString::fromStdString(dir() + "/data"), "people", wkbPoint,
                   {{"ID", OFTString}, {"A", OFTString}, {"B", OFTString}, {"N", OFTReal}},
                   {{"POINT (0 0)", {"A", "xABy", "xaby", 1.0}},
                    {"POINT (10 10)", {"B", "ab here", "and ab", 5.0}},
                    {"POINT (20 20)", {"O'Brien", "none", "Gold", 7.0}},
                    {"POINT (30 30)", {"C", "12ab", "[ab]", 5.0}}});
}

std::vector<LayerRow> QueryWindowTest::smallLayers() {
    // The symbol types follow the header's list: People is markers, Polys fill, Lines line and
    // Image image. Image has an empty idField, which loadProject writes as SQL NULL.
    return {{1, "People", "people.shp", 0, "ID"},
            {2, "Polys", "polys.shp", 2, "VAL"},
            {3, "Lines", "lines.shp", 1, "VAL"},
            {4, "Image", "img.tif", 4, ""}};
}

std::unique_ptr<core::frmMain> QueryWindowTest::loadProject(const std::vector<LayerRow>& layers,
                                                            const std::string& dataPath,
                                                            const std::string& database) {
    // The settings lines end in CRLF, and the values are spliced straight into the text.
    writeQop("Local=Yes\r\nDefaultDb=" + database + "\r\nDataPath=" + dataPath + "\r\n");
    std::string sql = std::string(core::test::kSchema) +
                      "INSERT INTO MapInfo VALUES (1, 'Conterminous US', NULL, 1, 1);\n"
                      "INSERT INTO ViewInfo VALUES (1, 'All', NULL, 0, 1, 1);\n";
    // Each layer gets a LayerInfo row, a ShapePath update and a ViewLayer row that puts it in view
    // 1. The layer id is also passed as layerInsert's third argument.
    for (const LayerRow& layer : layers) {
        const std::string id = std::to_string(layer.id);
        sql += core::test::layerInsert(layer.id, layer.name, layer.id, layer.shapeFile,
                                       layer.symbolType, "IdField",
                                       layer.idField.empty() ? "NULL" : "'" + layer.idField + "'");
        sql += "UPDATE LayerInfo SET ShapePath = '" + layer.shapePath + "' WHERE LayerId = " + id +
               ";\nINSERT INTO ViewLayer VALUES (1, " + id + ", 1);\n";
    }
    makeDatabase(sql, database);
    auto window = std::make_unique<core::frmMain>();
    // Fixing the map at 400x400 and the inset at 200x200 before load gives both a known pixel
    // size, because the window is never shown.
    window->MapArea()->setFixedSize(400, 400);
    window->MapInset()->setFixedSize(200, 200);
    window->load({.showWindow = false, .openUserManual = false});
    return window;
}

std::unique_ptr<core::frmMain> QueryWindowTest::loadSmallProject() {
    return loadProject(smallLayers(), storedDir());
}

// A DatabaseError from the query means false. The table name goes inside square brackets.
bool QueryWindowTest::tableReadable(core::frmMain& window, const std::string& table) {
    try {
        window.ProjectDb()->openRecordSet("select * from [" + table + "]");
        return true;
    } catch (const projectdb::DatabaseError&) {
        return false;
    }
}

core::ThemePtr QueryWindowTest::theme(core::frmMain& window, const std::string& name) {
    return window.Themes.item(name);
}

std::vector<std::uint32_t> QueryWindowTest::selected(core::frmMain& window,
                                                     const std::string& name) {
    const core::ThemePtr t = theme(window, name);
    // A theme with no curRecs gives an empty list, so "nothing selected" and "empty selection"
    // compare the same.
    return t->curRecs ? t->curRecs->features() : std::vector<std::uint32_t>{};
}

std::vector<std::string> QueryWindowTest::messageTexts() const {
    std::vector<std::string> texts;
    for (const ui::MessageBoxRequest& m : ui_.messages()) {
        texts.push_back(m.text);
    }
    return texts;
}

}  // namespace tractview::dialogs::test
