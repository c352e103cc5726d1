// Theme-on-theme selection: the dialog's checks and results, and the main window's
// search with and without a distance, on the small project and on real boundaries and
// deposits counted independently with OGR.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "viewer/dialogs/ThemeOnThemeSelection.h"
#include "viewer/dialogs/frmThemeOnTheme.h"
#include "viewer/dialogs/tests/QueryFixture.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/GdalSupport.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::dialogs::test {
namespace {

// What a user does in the dialog: the target, the distance box, then OK or Cancel.
struct Answers {
    // With an empty target, findText gives -1 and the combo is left with nothing chosen.
    QString target{};  // empty: none chosen
    bool ticked = false;
    QString distance{};
    bool ok = true;
};

void fill(frmThemeOnTheme& dialog, const Answers& a) {
    dialog.cmbTargetLayer->setCurrentIndex(dialog.cmbTargetLayer->findText(a.target));
    // The click handler is called by hand after setChecked, as a user's click would call it, so it
    // enables or disables the distance box.
    dialog.chkSearchByDistance->setChecked(a.ticked);
    dialog.chkSearchByDistance_Click();
    dialog.txtDistance->setText(a.distance);
}

// Captures the answers by value, so the callback stays valid after the caller's temporary Answers
// has gone.
ShowModal answering(const Answers& a) {
    return [a](frmThemeOnTheme& dialog) {
        fill(dialog, a);
        if (a.ok) {
            dialog.cmdOK_Click();
        } else {
            dialog.reject();
        }
    };
}

class ThemeOnThemeTest : public QueryWindowTest {
  protected:
    void SetUp() override {
        QueryWindowTest::SetUp();
        window_ = loadSmallProject();
    }
    // Puts the expression's records in the theme's selection and makes that layer active, ready
    // for a search from it.
    void select(const std::string& layer, const QString& where) {
        window_->Themes.item(layer)->curRecs = window_->MapArea()
                                                   ->Layers()
                                                   .item(QString::fromStdString(layer))
                                                   ->asFeatureLayer()
                                                   ->SearchExpression(where);
        window_->ActivateLayer(layer);
    }
    std::unique_ptr<core::frmMain> window_;
};

TEST_F(ThemeOnThemeTest, DialogOffersEveryLayerAndChecksItsAnswers) {
    // A preset target shows whether a refused answer leaves the window's target unchanged.
    window_->TargetLayer = "earlier";
    frmThemeOnTheme dialog(*window_);
    EXPECT_EQ(dialog.windowTitle(), "Theme on theme Selection");
    ASSERT_EQ(dialog.cmbTargetLayer->count(), window_->MapArea()->Layers().count());
    for (int i = 0; i < dialog.cmbTargetLayer->count(); ++i) {
        EXPECT_EQ(dialog.cmbTargetLayer->itemText(i), window_->MapArea()->Layers().item(i)->Name());
    }
    // The combo starts empty even though the window already holds a target.
    EXPECT_EQ(dialog.cmbTargetLayer->currentText(), "");
    EXPECT_FALSE(dialog.txtDistance->isEnabled());

    struct Case {
        Answers answers;
        const char* message;  // null: accepted
        std::string target;
        bool byDistance;
        double distance;
    };
    // Each case is: ticked with a bad distance, ticked with no distance, no target, unticked so
    // the typed distance is ignored, and ticked with spaces around 12.5, which is expected to
    // parse as 12.5.
    const Case cases[] = {
        {{.target = "Polys", .ticked = true, .distance = "abc"},
         "You have to specify a valid distance",
         "earlier",
         false,
         0},
        {{.target = "Polys", .ticked = true},
         "You have to specify a valid distance",
         "earlier",
         false,
         0},
        {{.distance = "abc"}, "Please select a Target layer", "earlier", false, 0},
        {{.target = "Polys", .distance = "250"},
         nullptr,
         "Polys",
         false,
         0},  // unticked: no distance
        {{.target = "Lines", .ticked = true, .distance = " 12.5 "}, nullptr, "Lines", true, 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.distance.toStdString());
        if (c.message) {
            // Queues an Ok answer for the message box the refused answer raises, so that box
            // returns.
            ui_.answerMessage(ui::Answer::Ok);
        }
        // The same dialog serves every case, so the window's target and distance are reset before
        // each one.
        window_->TargetLayer = "earlier";
        window_->SearchByDist = false;
        window_->SearchDist = 0;
        fill(dialog, c.answers);
        EXPECT_EQ(dialog.txtDistance->isEnabled(), c.answers.ticked);
        const std::size_t before = ui_.messages().size();
        dialog.cmdOK_Click();
        ASSERT_EQ(ui_.messages().size(), before + (c.message ? 1 : 0));
        if (c.message) {
            EXPECT_EQ(ui_.messages().back().text, c.message);
        }
        EXPECT_EQ(window_->TargetLayer, c.target);
        EXPECT_EQ(window_->SearchByDist, c.byDistance);
        EXPECT_EQ(window_->SearchDist, c.distance);
    }
    EXPECT_EQ(ui_.messages()[0].icon, ui::Icon::Information);
}

TEST_F(ThemeOnThemeTest, CancelAndTheWindowButtonLeaveNoTarget) {
    // Both Cancel and the window's own close button are expected to clear the target and the
    // distance.
    for (bool byButton : {false, true}) {
        window_->TargetLayer = "Polys";
        window_->SearchDist = 5;
        frmThemeOnTheme dialog(*window_);
        dialog.show();
        if (byButton) {
            dialog.close();
        } else {
            dialog.reject();
        }
        EXPECT_EQ(window_->TargetLayer, "");
        EXPECT_EQ(window_->SearchDist, 0);
    }
}

TEST_F(ThemeOnThemeTest, SelectsTheTargetsFeaturesAndActivatesIt) {
    select("People", "ID = 'A'");  // the point (0, 0)
    QString explanation;
    selectByOtherLayer(*window_, [&](frmThemeOnTheme& dialog) {
        explanation = dialog.Label2->text();
        answering({.target = "Polys"})(dialog);
    });
    EXPECT_EQ(explanation,
              "By using the features selected in the \"People\" layer you can select features in "
              "a Target layer. Choose the Target layer and click OK.");
    // Polygon 0 contains the point. The People selection stays as it was, and the target layer
    // becomes active.
    EXPECT_EQ(selected(*window_, "Polys"), std::vector<std::uint32_t>({0}));
    EXPECT_EQ(window_->ActiveLayerName, "Polys");
    EXPECT_EQ(selected(*window_, "People"), std::vector<std::uint32_t>({0}));

    // Within 15 of the point: the square at 10..15 (14.1 away) too, not the one at 15..20.
    window_->ActivateLayer("People");
    // The corner (10, 10) is √200 ≈ 14.1 from the origin, which is within 15. The corner (15, 15)
    // is ≈ 21.2 away, which is not.
    selectByOtherLayer(*window_, answering({.target = "Polys", .ticked = true, .distance = "15"}));
    EXPECT_EQ(selected(*window_, "Polys"), std::vector<std::uint32_t>({0, 1}));

    // The active layer as its own target: the features sharing space with the selection.
    select("Polys", "VAL = 20");
    selectByOtherLayer(*window_, answering({.target = "Polys"}));
    EXPECT_EQ(selected(*window_, "Polys"), std::vector<std::uint32_t>({1, 2}));
}

TEST_F(ThemeOnThemeTest, ImageTargetsNoMatchAndCancelChangeNothing) {
    select("People", "ID = 'C'");  // the point (30, 30), away from every polygon
    // Two Ok answers, one for the image message and one for "No Match Found". The cancelled search
    // raises no message.
    ui_.answerMessage(ui::Answer::Ok).answerMessage(ui::Answer::Ok);
    selectByOtherLayer(*window_, answering({.target = "Image"}));
    selectByOtherLayer(*window_, answering({.target = "Polys"}));
    selectByOtherLayer(
        *window_, answering({.target = "Polys", .ticked = true, .distance = "1", .ok = false}));
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>({"The Target Layer: \"Image\" is an image.\r\n\r\n"
                                        "Can not select features",
                                        "No Match Found"}));
    EXPECT_EQ(ui_.messages()[1].icon, ui::Icon::Information);
    EXPECT_EQ(window_->ActiveLayerName, "People");
    EXPECT_TRUE(selected(*window_, "Polys").empty());

    // Without a selection in the active layer nothing is searched.
    window_->Themes.item("People")->curRecs = nullptr;
    // The message count stays at 2, so the search without a selection raised nothing.
    selectByOtherLayer(*window_, answering({.target = "Polys"}));
    EXPECT_EQ(ui_.messages().size(), 2u);
}

// Deposits of the real data that lie in, or within a distance of, one state, counted with
// OGR's own geometry operations.
std::uint32_t ogrCount(const QString& gis, const char* stateName, const char* targetFile,
                       double distance) {
    // Counts matching targets with OGR alone, independent of the viewer's search, to give the
    // expected number.
    mapcomponent::registerGdalDrivers();
    GDALDatasetH states = GDALOpenEx((gis + "/conus/states_conus.shp").toUtf8().constData(),
                                     GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    GDALDatasetH targets = GDALOpenEx((gis + "/conus/" + targetFile).toUtf8().constData(),
                                      GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    // A failed open is recorded and gives 0, which the caller's EXPECT_GT then also rejects.
    EXPECT_TRUE(states && targets);
    if (!states || !targets) {
        return 0;
    }
    OGRLayerH stateLayer = GDALDatasetGetLayer(states, 0);
    // The attribute filter picks the named state. Only the first matching feature is used as the
    // area.
    OGR_L_SetAttributeFilter(stateLayer, (std::string("NAME = '") + stateName + "'").c_str());
    OGRFeatureH state = OGR_L_GetNextFeature(stateLayer);
    OGRGeometryH area = OGR_F_GetGeometryRef(state);
    std::uint32_t count = 0;
    OGRLayerH targetLayer = GDALDatasetGetLayer(targets, 0);
    while (OGRFeatureH f = OGR_L_GetNextFeature(targetLayer)) {
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        // A positive distance counts targets no farther than that from the state. Zero counts
        // targets that intersect it.
        if (g && (distance > 0 ? OGR_G_Distance(area, g) <= distance : OGR_G_Intersects(area, g))) {
            ++count;
        }
        // Each feature from OGR_L_GetNextFeature belongs to the caller, so it is destroyed once it
        // has been tested.
        OGR_F_Destroy(f);
    }
    OGR_F_Destroy(state);
    GDALClose(states);
    GDALClose(targets);
    return count;
}

TEST_F(ThemeOnThemeTest, RealDepositsAndRiversInAndNearAState) {
    const QString gis = mapcomponent::test::testDataFolder();
    if (gis.isEmpty()) {
        GTEST_SKIP() << "the shared GIS test data is absent";
    }
    // All three layers read from the conus folder of the shared data, in a separate project
    // database, real.db.
    window_ = loadProject({{1, "States", "states_conus.shp", 2, "STATEFP", "conus"},
                           {2, "Deposits", "deposits_conus.shp", 0, "SITE_ID", "conus"},
                           {3, "Rivers", "rivers_conus.shp", 1, "LEVEL", "conus"}},
                          (gis + "/").toStdString(), "real.db");
    struct Case {
        const char* target;
        const char* file;
        const char* distance;
    };
    const Case cases[] = {{"Deposits", "deposits_conus.shp", ""},
                          {"Deposits", "deposits_conus.shp", "20000"},
                          {"Rivers", "rivers_conus.shp", ""},
                          {"Rivers", "rivers_conus.shp", "50000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.distance);
        select("States", "NAME = 'Nevada'");
        // An empty distance string means a plain intersection search with the box unticked.
        const bool byDistance = *c.distance != 0;
        selectByOtherLayer(
            *window_,
            answering({.target = c.target, .ticked = byDistance, .distance = c.distance}));
        const std::uint32_t expected =
            ogrCount(gis, "Nevada", c.file, byDistance ? std::stod(c.distance) : 0);
        // A nonzero expected count keeps the equality below from passing on two empty results.
        EXPECT_GT(expected, 0u);
        EXPECT_EQ(selected(*window_, c.target).size(), expected);
        // After each search the target layer is the active one.
        EXPECT_EQ(window_->ActiveLayerName, c.target);
    }
}

}  // namespace
}  // namespace tractview::dialogs::test
