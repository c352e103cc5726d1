// Layers named by LayerInfo rows on a folder of drawings and on a spatial database
// server, used through the viewer's tools next to shapefile layers of the same features.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>

#include "viewer/core/Identify.h"
#include "viewer/core/TableExport.h"
#include "viewer/core/frmIdentify.h"
#include "viewer/dialogs/FeatureFinder.h"
#include "viewer/dialogs/TableWindows.h"
#include "viewer/dialogs/ThemeOnThemeSelection.h"
#include "viewer/dialogs/frmAddLayer.h"
#include "viewer/dialogs/frmQuery.h"
#include "viewer/dialogs/frmTable.h"
#include "viewer/dialogs/frmThemeOnTheme.h"
#include "viewer/dialogs/tests/QueryFixture.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/DataSourceFixtures.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::dialogs::test {
namespace {

using mapcomponent::FeatureLayer;
using mapcomponent::RecordSetPtr;

// A project with one layer on another data source ("Other") and one on a shapefile of
// the same features ("Twin"), both named by LayerInfo rows.
class SourceLayersTest : public QueryWindowTest {
  protected:
    FeatureLayer& layer(const char* name) {
        return *window_->MapArea()->Layers().item(name)->asFeatureLayer();
    }

    // Selects the records of `from` that the expression finds and takes them to the
    // other layer, as the theme-on-theme window does; answers what the other layer got.
    std::vector<std::uint32_t> themeOnTheme(const std::string& from, const std::string& to,
                                            const QString& where) {
        window_->Themes.item(from)->curRecs = layer(from.c_str()).SearchExpression(where);
        window_->ActivateLayer(from);
        selectByOtherLayer(*window_, [&to](frmThemeOnTheme& dialog) {
            dialog.cmbTargetLayer->setCurrentIndex(
                dialog.cmbTargetLayer->findText(QString::fromStdString(to)));
            dialog.cmdOK_Click();
        });
        return selected(*window_, to);
    }

    // Identify at a map point of the active layer: the rows of the identify window.
    std::map<QString, QString> identifyAt(const mapcomponent::Point& p) {
        const QPointF at = window_->MapArea()->FromMapPoint(p);
        core::IdentifyToolClick(*window_, at.x(), at.y());
        std::map<QString, QString> rows;
        core::frmIdentify& list = window_->identifyWindow();
        for (int i = 0; i < list.rowCount(); ++i) {
            rows[list.item(i)] = list.value(i);
        }
        return rows;
    }

    // Checks every tool on the pair of layers; `field` is a text field both have and
    // `value` one of its values.
    void checkTools(const QString& field, const QString& value) {
        ASSERT_NE(window_, nullptr);
        EXPECT_TRUE(ui_.messages().empty()) << messageTexts().front();
        EXPECT_FALSE(theme(*window_, "Other")->HasFile);
        EXPECT_TRUE(theme(*window_, "Twin")->HasFile);
        const int count = layer("Twin").Records()->count();
        ASSERT_GT(count, 0);
        EXPECT_EQ(layer("Other").Records()->count(), count);

        // Identify on a feature of the other source lists its fields and values.
        window_->ActivateLayer("Other");
        RecordSetPtr first = layer("Other").Records();
        first->moveFirst();
        const mapcomponent::Shape shape = first->shape();
        const auto rows = identifyAt(shape.Points(0));
        EXPECT_TRUE(window_->identifyWindow().isVisible());
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&field](const auto& row) {
            return row.first.compare(field, Qt::CaseInsensitive) == 0 && !row.second.isEmpty();
        }));
        EXPECT_FALSE(rows.contains("Shape"));

        // Find gives the twin's rows for the field both have.
        FeatureFinder finder;
        finder.searchLayer("Other", layer("Other"), value);
        FeatureFinder twinFinder;
        twinFinder.searchLayer("Twin", layer("Twin"), value);
        const auto rowsOf = [&field](const FeatureFinder& f) {
            return std::count_if(f.rows().begin(), f.rows().end(), [&field](const FindRow& r) {
                return r.field.compare(field, Qt::CaseInsensitive) == 0;
            });
        };
        EXPECT_GT(rowsOf(twinFinder), 0);
        EXPECT_EQ(rowsOf(finder), rowsOf(twinFinder));

        // Theme on theme, both ways, ends with the same features selected.
        const QString where = field + " = '" + value + "'";
        const auto toTwin = themeOnTheme("Other", "Twin", where);
        const auto toOther = themeOnTheme("Twin", "Other", where);
        EXPECT_FALSE(toTwin.empty());
        EXPECT_EQ(toTwin.size(), toOther.size());

        // The query builder lists the field's values from the records and selects with
        // the expression it builds.
        auto* query = new frmQuery(*window_);
        query->setAttribute(Qt::WA_DeleteOnClose);
        query->activeLayer = "Other";
        query->load();
        query->show();
        const auto attribute = query->lstAttribs->findItems(field, Qt::MatchFixedString);
        ASSERT_EQ(attribute.size(), 1);
        query->lstAttribs_DblClick(query->lstAttribs->row(attribute[0]));
        query->cmdOperator_Click(0);
        const auto listed = query->dblValues->findItems(value, Qt::MatchExactly);
        ASSERT_EQ(listed.size(), 1);
        query->dblValues_Click(query->dblValues->row(listed[0]));
        query->cmdNewSet_Click();
        EXPECT_EQ(int(selected(*window_, "Other").size()),
                  layer("Twin").SearchExpression(field + " = '" + value + "'")->count());

        // The selection exports as CSV: a header and one line per record.
        RecordSetPtr chosen = layer("Other").SearchExpression(where);
        const std::string csv = core::exportText(*chosen);
        EXPECT_NE(QString::fromStdString(csv).indexOf('"' + field + '"', 0, Qt::CaseInsensitive),
                  -1);
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), chosen->count() + 1);

        // The table window shows the layer's records, all of them or the selection, and
        // ShowRecord finds the row of a record.
        window_->ActivateLayer("Other");
        window_->Themes.item("Other")->curRecs = nullptr;
        showLayerAttributes(*window_);
        auto* table = qobject_cast<frmTable*>(window_->Themes.item("Other")->Table.data());
        ASSERT_NE(table, nullptr);
        EXPECT_TRUE(table->isVisible());
        const QAbstractItemModel* grid = table->dbgTable()->model();
        EXPECT_EQ(grid->rowCount(), count);
        int column = -1;
        for (int c = 0; c < grid->columnCount(); ++c) {
            if (grid->headerData(c, Qt::Horizontal)
                    .toString()
                    .compare(field, Qt::CaseInsensitive) == 0) {
                column = c;
            }
        }
        ASSERT_GE(column, 0);
        table->ShowRecord((field + " = '" + value + "'").toStdString());
        const QModelIndex current = table->dbgTable()->currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_EQ(grid->index(current.row(), column).data().toString(), value);

        window_->Themes.item("Other")->curRecs = chosen;
        showLayerAttributes(*window_);
        EXPECT_EQ(table->dbgTable()->model()->rowCount(), chosen->count());
        EXPECT_EQ(table->windowTitle(),
                  "Attributes of Other (Reselection: " + QString::number(chosen->count()) + ")");
        EXPECT_TRUE(ui_.messages().empty()) << messageTexts().front();
        table->close();
    }

    std::unique_ptr<core::frmMain> window_;
};

TEST_F(SourceLayersTest, ADrawingLayerWorksWithEveryTool) {
    const QString drawing = mapcomponent::test::realDrawing();
    if (drawing.isEmpty()) {
        GTEST_SKIP() << "the shared test data (cad/dxf/ezdxf_usa.dxf) is not here";
    }
    const QString root = QString::fromStdString(dir());
    ASSERT_TRUE(QDir(root).mkpath("drawings") && QDir(root).mkpath("twin"));
    ASSERT_TRUE(QFile::copy(drawing, root + "/drawings/usa.dxf"));
    ASSERT_TRUE(
        mapcomponent::test::writeLineTwin(root + "/drawings/usa.dxf", root + "/twin/usa.shp"));
    mapcomponent::test::PluginRegistry plugins;
    ASSERT_TRUE(plugins.add("libdraftsrc.so")) << plugins.error().toStdString();
    window_ = loadProject({{1, "Other", "usa.dxf", 1, "Layer", "[CADLine]drawings"},
                           {2, "Twin", "usa.shp", 1, "Layer", "twin"}},
                          storedDir());
    RecordSetPtr twin = layer("Twin").Records();
    twin->moveFirst();
    checkTools("Layer", twin->Fields("Layer")->valueAsString());
}

TEST_F(SourceLayersTest, AServerLayerWorksWithEveryTool) {
    const QString deposits = mapcomponent::test::testDataFolder() + "/conus/deposits_conus.shp";
    if (mapcomponent::test::testDataFolder().isEmpty() || !QFileInfo::exists(deposits)) {
        GTEST_SKIP() << "the shared test data (gis/conus/deposits_conus.shp) is not here";
    }
    mapcomponent::test::ThrowAwayServer server;
    if (!server.start()) {
        GTEST_SKIP() << "no throw-away PostgreSQL server could start here";
    }
    ASSERT_TRUE(server.load(deposits, "deposits"));
    mapcomponent::test::PluginRegistry plugins;
    ASSERT_TRUE(plugins.add("libkovasrc80.so")) << plugins.error().toStdString();
    const QString folder = QFileInfo(deposits).path();
    window_ = loadProject(
        {{1, "Other", "deposits.geom.Points", 0, "SITE_ID", server.dataSourceName().toStdString()},
         {2, "Twin", "deposits_conus.shp", 0, "SITE_ID", ""}},
        folder.toStdString());
    checkTools("STATE", "Nevada");

    // The same layer through File > Add Layer...: the server's fields, its list of layers.
    frmAddLayer dialog(*window_);
    dialog.cmbKind->setCurrentIndex(3);
    const QString name = server.dataSourceName();
    dialog.txtHost->setText(name.section("host=", 1).section(' ', 0, 0));
    dialog.txtPort->setText(name.section("port=", 1).section(' ', 0, 0));
    dialog.txtDatabase->setText("postgres");
    dialog.txtUser->setText("postgres");
    dialog.cmdListLayers_Click();
    ASSERT_GE(dialog.cmbServerLayer->findText("deposits.geom.Points"), 0);
    dialog.cmbServerLayer->setCurrentText("deposits.geom.Points");
    dialog.cmdOK_Click();
    ASSERT_EQ(dialog.addedName(), "deposits.geom.Points");
    EXPECT_EQ(window_->MapArea()->Layers().item(0)->asFeatureLayer()->Records()->count(),
              layer("Twin").Records()->count());
}

}  // namespace
}  // namespace tractview::dialogs::test
