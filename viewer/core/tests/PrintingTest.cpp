// The main window's scale bars and map printing: the two bars follow the main map,
// the print button asks its questions and prints the page, and --print prints the
// same page into a PDF file without windows.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <fstream>
#include <map>

#include "platform/ui/RecordingUiService.h"
#include "viewer/core/HeadlessExport.h"
#include "viewer/core/HostScaleBars.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/tests/ProjectFixture.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::core::test {
namespace {

using mapcomponent::rgbColor;

// Covers the command-line options for headless runs, the two scale bars the main window keeps, and
// the print button's chain of questions. It also covers runExport, which loads the project and
// writes a picture or a PDF page without windows, returning 0 on success and 1 on failure.
// parseExportOptions returns no value when the arguments ask for no export or break a rule, and
// puts the rule's text in error. The window tests answer each question through the recording UI
// service, and PDF output is judged by isPdf.
TEST(HeadlessOptions, ExportAndPrint) {
    using Output = ExportOptions::Output;
    struct Case {
        QStringList arguments;
        bool wanted;
        Output output;
        std::string file;
        std::string title;
        std::string error;
    };
    // Each row gives the arguments, whether options come back, and the expected output kind, file,
    // title and error text. A bare program name gives no options and no error.
    const Case cases[] = {
        {{"tractview"}, false, Output::Picture, "", "", ""},
        {{"tractview", "--export", "a.png", "--region", "Alaska"},
         true,
         Output::Picture,
         "a.png",
         "",
         ""},
        {{"tractview", "--print", "a.pdf"}, true, Output::Page, "a.pdf", "", ""},
        {{"tractview", "--print", "a.pdf", "--view", "3", "--title", "Gold tracts"},
         true,
         Output::Page,
         "a.pdf",
         "Gold tracts",
         ""},
        {{"tractview", "--print"}, false, Output::Picture, "", "", "--print needs a value"},
        {{"tractview", "--export", "a.png", "--title", "T"},
         false,
         Output::Picture,
         "",
         "",
         "--title goes with --print"},
        {{"tractview", "--export", "a.png", "--print", "a.pdf"},
         false,
         Output::Picture,
         "",
         "",
         "--export and --print go alone"},
        {{"tractview", "--view", "3"},
         false,
         Output::Picture,
         "",
         "",
         "--region, --view, --size and --database go with --export or --print"},
        {{"tractview", "--database", "other.db"},
         false,
         Output::Picture,
         "",
         "",
         "--region, --view, --size and --database go with --export or --print"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure with the joined arguments of its row.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        std::string error;
        const auto options = parseExportOptions(c.arguments, error);
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(options.has_value(), c.wanted);
        // The fields are only compared when options came back.
        if (options) {
            EXPECT_EQ(options->output, c.output);
            EXPECT_EQ(options->file, c.file);
            EXPECT_EQ(options->title, c.title);
        }
    }
    std::string error;
    // viewId and database are not in the table, so they are checked on their own.
    const auto view = parseExportOptions({"tractview", "--print", "p.pdf", "--view", "3"}, error);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->viewId, 3);
    const auto database =
        parseExportOptions({"tractview", "--export", "a.png", "--database", "b.db"}, error);
    ASSERT_TRUE(database);
    EXPECT_EQ(database->database, "b.db");
}

class PrintingTest : public ProjectTest {
  protected:
    // One map with one view, showing Polys as the inset layer and Lines. The project file turns on
    // no profiling.
    void SetUp() override {
        ProjectTest::SetUp();
        writeData();
        writeQop("Local=Yes\r\nDefaultDb=project.db\r\nDataPath=" + storedDir() + "\r\n");
        makeDatabase(std::string(kSchema) + R"sql(
INSERT INTO MapInfo VALUES (1, 'Conterminous US', NULL, 1, 1);
INSERT INTO ViewInfo VALUES (1, 'Everything', NULL, 0, 1, 1);
INSERT INTO ViewLayer VALUES (1, 1, 1), (1, 2, 1);
)sql" + layerInsert(1, "Polys", 1, "polys.shp", 2, "InsetLayer", "1") +
                     layerInsert(2, "Lines", 2, "lines.shp", 1));
    }

    std::unique_ptr<frmMain> loaded() {
        auto window = std::make_unique<frmMain>();
        // A wide 400 by 200 main map, which both scale bars follow.
        window->MapArea()->setFixedSize(400, 200);
        window->MapInset()->setFixedSize(200, 200);
        window->load({.showWindow = false, .openUserManual = false});
        return window;
    }

    std::string pdfPath() const { return dir() + "/page.pdf"; }

    // Requires more than 1000 bytes starting with the %PDF- signature, so an empty or cut-off file
    // fails.
    static bool isPdf(const std::string& path) {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) && file.size() > 1000 &&
               file.read(5) == QByteArray("%PDF-");
    }
};

TEST_F(PrintingTest, TwoScaleBarsFollowTheMainMap) {
    auto w = loaded();
    HostScaleBars* bars = w->scaleBars();
    ASSERT_NE(bars, nullptr);

    output::cScalebar& strip = bars->onScreen();
    // The on-screen bar draws the main map's scale into the window's strip, in metres, with its
    // own colours on black.
    EXPECT_EQ(strip.Map(), w->MapArea());
    EXPECT_EQ(strip.Picturebox(), bars->strip());
    EXPECT_EQ(strip.mapUnits(), "METERS");
    EXPECT_FLOAT_EQ(strip.MinTicSpace(), 0.5f);
    EXPECT_EQ(strip.TextColor(), rgbColor(140, 130, 91));
    EXPECT_EQ(strip.BarColor1(), rgbColor(140, 130, 91));
    EXPECT_EQ(strip.BarColor2(), rgbColor(198, 191, 166));
    EXPECT_EQ(bars->strip()->backColor(), QColor(Qt::black));
    EXPECT_FALSE(w->picScaleBar()->isHidden());

    // The printing bar keeps the default colours and draws into a hidden picture of about 4605 by
    // 525 twips, on a form that stays hidden.
    output::cScalebar& printing = bars->printing();
    EXPECT_EQ(printing.Map(), w->MapArea());
    EXPECT_EQ(printing.Picturebox(), bars->picHiddenScaleBar());
    EXPECT_EQ(printing.mapUnits(), "METERS");
    EXPECT_FLOAT_EQ(printing.MinTicSpace(), 0.5f);
    EXPECT_EQ(printing.BarColor2(), rgbColor(255, 0, 0));  // the default colours
    EXPECT_NEAR(bars->picHiddenScaleBar()->widthTwips(), 4605, 15);
    EXPECT_NEAR(bars->picHiddenScaleBar()->heightTwips(), 525, 15);
    EXPECT_FALSE(bars->frmHiddenScaleBar()->isVisible());

    // Both pictures are drawn, and drawn anew when the extent changes.
    const QImage stripBefore = bars->strip()->picture().copy();
    const QImage printBefore = bars->picHiddenScaleBar()->picture().copy();
    // A white image of the same size shows that the printing picture is not empty.
    QImage blank = printBefore;
    blank.fill(Qt::white);
    EXPECT_NE(printBefore, blank);
    mapcomponent::Rectangle extent = w->MapArea()->Extent();
    // Zooming to 0.3 of the extent changes the scale, so both pictures must be drawn again.
    extent.scaleAboutCenter(0.3);
    w->MapArea()->setExtent(extent);
    EXPECT_NE(bars->strip()->picture(), stripBefore);
    EXPECT_NE(bars->picHiddenScaleBar()->picture(), printBefore);
}

TEST_F(PrintingTest, PrintButtonAsksThenPrintsThePage) {
    auto w = loaded();
    const std::string logo = dir() + "/images/ferrow_print_logo.bmp";
    // Three answers are queued in order: Ok to the layers warning, a title for the input box, and
    // a PDF file as the print target.
    ui_.answerMessage(ui::Answer::Ok)
        .answerInput("Gold and copper")
        .answerPrint(ui::PrintTarget::pdfFile(pdfPath()));
    w->toolbarClick("print");

    const auto& calls = ui_.calls();
    // Four requests come in order: warning, title input whose third field is the current view's
    // name, print dialog, then the logo message.
    ASSERT_EQ(calls.size(), 4u);
    const auto& warning = std::get<ui::MessageBoxRequest>(calls[0]);
    EXPECT_EQ(warning.text,
              "The map report will print ALL layers in the legend that are checked.\r\n"
              "If you wish to deselect any of them, please hit cancel now and then request "
              "print map.");
    EXPECT_EQ(warning.icon, ui::Icon::Exclamation);
    EXPECT_EQ(warning.buttons, ui::Buttons::OkCancel);
    EXPECT_EQ(std::get<ui::InputBoxRequest>(calls[1]),
              (ui::InputBoxRequest{"Enter a title for the map.", "Map Title", "Everything"}));
    EXPECT_TRUE(std::holds_alternative<ui::PrintDialogRequest>(calls[2]));
    // The data folder has no logo: said so, and the page goes on with the built-in one.
    const auto& missingLogo = std::get<ui::MessageBoxRequest>(calls[3]);
    EXPECT_EQ(missingLogo.text, "Ferrow Aurelithlogo not valid: " + logo);
    EXPECT_EQ(missingLogo.icon, ui::Icon::Critical);
    EXPECT_TRUE(isPdf(pdfPath()));
}

TEST_F(PrintingTest, PrintButtonStopsOnEveryRefusal) {
    auto w = loaded();
    ui_.answerMessage(ui::Answer::Cancel);  // the layers question
    w->toolbarClick("print");
    ui_.answerMessage(ui::Answer::Ok).answerInput(std::nullopt);  // the title cancelled
    w->toolbarClick("print");
    ui_.answerMessage(ui::Answer::Ok).answerInput("");  // an empty title
    w->toolbarClick("print");
    ui_.answerMessage(ui::Answer::Ok).answerInput("T").answerPrint(std::nullopt);
    w->toolbarClick("print");
    // Each attempt stops at its refusal. That is 1 call for the cancelled warning, 2 each for the
    // cancelled and the empty title, and 3 when the print dialog is cancelled, 8 in all. Every
    // queued answer is used, and no file appears.
    EXPECT_EQ(ui_.calls().size(), 1u + 2u + 2u + 3u);
    EXPECT_TRUE(ui_.failures().empty());
    EXPECT_EQ(ui_.unusedAnswers(), 0u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdfPath())));
}

TEST_F(PrintingTest, PrintErrorsAreShown) {
    auto w = loaded();
    // The target folder does not exist, so writing fails after the dialog.
    ui_.answerMessage(ui::Answer::Ok)
        .answerInput("T")
        .answerPrint(ui::PrintTarget::pdfFile(dir() + "/no such folder/page.pdf"));
    w->toolbarClick("print");
    const auto messages = ui_.messages();
    ASSERT_EQ(messages.size(), 2u);
    // rfind from position 0 tests that the text starts with the prefix. The next check requires a
    // reason after it.
    EXPECT_EQ(messages[1].text.rfind("Error while printing\r\n", 0), 0u) << messages[1].text;
    EXPECT_GT(messages[1].text.size(), std::string("Error while printing\r\n").size());
    EXPECT_EQ(messages[1].icon, ui::Icon::Exclamation);
}

TEST_F(PrintingTest, HeadlessPrintWritesThePdf) {
    ExportOptions options;
    options.output = ExportOptions::Output::Page;
    options.file = pdfPath();
    options.title = "Headless";
    // runExport loads the project from the test folder itself. A path in a missing folder makes it
    // return 1.
    EXPECT_EQ(runExport(options), 0);
    EXPECT_TRUE(isPdf(pdfPath()));

    options.file = dir() + "/no such folder/page.pdf";
    EXPECT_EQ(runExport(options), 1);
}

// A headless run of a view in the second map loads only that map and draws it once,
// with the view's visibility; a view the project lacks is named in the message.
TEST_F(PrintingTest, HeadlessViewOfAnotherMapIsDrawnOnce) {
    // Profile=Yes comes before the run reads drawlog.txt. The rows add map 2, whose view 2 hides
    // Lines and shows Pts.
    writeQop("Local=Yes\r\nDefaultDb=project.db\r\nProfile=Yes\r\nDataPath=" + storedDir() +
             "\r\n");
    makeDatabase(R"sql(
INSERT INTO MapInfo VALUES (2, 'Alaska', NULL, 3, 2);
INSERT INTO ViewInfo VALUES (2, 'Deposits', NULL, 0, 2, 1), (3, 'All', NULL, 0, 2, 2);
INSERT INTO ViewLayer VALUES (2, 2, 0), (2, 3, 1), (3, 2, 1), (3, 3, 1);
)sql" + layerInsert(3, "Pts", 3, "pts.shp", 0));
    ExportOptions options;
    options.file = dir() + "/view.png";
    options.viewId = 2;
    ASSERT_EQ(runExport(options), 0);
    std::ifstream log(dir() + "/drawlog.txt");
    std::map<std::string, int> passes;
    // Each draw-log line starts with a layer name before a tab. Counting lines by name shows each
    // map 2 layer drawn exactly once, and Polys of map 1 never.
    for (std::string line; std::getline(log, line);) {
        ++passes[line.substr(0, line.find('\t'))];
    }
    EXPECT_EQ(passes, (std::map<std::string, int>{{"Lines", 1}, {"Pts", 1}}));

    // The one pass already hides what the view hides.
    frmMain window;
    window.MapArea()->setFixedSize(400, 200);
    std::vector<bool> linesShown;
    // afterLayerDraw reports each layer pass. For Lines, the handler records the layer's Visible
    // flag at that moment.
    QObject::connect(window.MapArea(), &mapcomponent::Map::afterLayerDraw, [&](int index, bool) {
        const auto layer = window.MapArea()->Layers().item(index);
        if (layer && layer->Name() == "Lines") {
            linesShown.push_back(layer->Visible());
        }
    });
    // load takes the view id directly. The single false shows the view's hiding was applied before
    // the one draw.
    window.load({.showWindow = false, .openUserManual = false, .viewId = 2});
    EXPECT_EQ(linesShown, std::vector<bool>{false});
    EXPECT_EQ(window.CurrentView->ViewId, 2);

    // A view the project lacks makes runExport return 1 and name that view on stderr, rather than
    // the generic text the window shows for a missing map.
    options.viewId = 99;
    testing::internal::CaptureStderr();
    EXPECT_EQ(runExport(options), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("The project has no view 99"), std::string::npos) << said;
    EXPECT_EQ(said.find("Invalid procedure call"), std::string::npos) << said;
}

// With the project file's list of databases nobody can pick one: --database names it,
// and without it the run ends saying so. (Chooser mode has no data path: the layers
// are where the database says.)
TEST_F(PrintingTest, HeadlessRunInChooserModeTakesTheDatabaseNamed) {
    makeDatabase("UPDATE LayerInfo SET ShapePath = '" + storedDir() + "data';");
    // Multiple=Yes with one definition puts the project in chooser mode. The definition names
    // project.db, yet a headless run still needs --database.
    writeQop(
        "Local=Yes\r\nMultiple=Yes\r\nNumDefs=1\r\n[Definition1]\r\nName=Only\r\n"
        "DatabasePath=project.db\r\n");
    ExportOptions options;
    options.output = ExportOptions::Output::Page;
    options.file = pdfPath();
    testing::internal::CaptureStderr();
    // Without the database option the run fails before writing, and stderr mentions --database.
    EXPECT_EQ(runExport(options), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--database"), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdfPath())));

    options.database = "project.db";
    // With the database named, the same run writes the page.
    EXPECT_EQ(runExport(options), 0);
    EXPECT_TRUE(isPdf(pdfPath()));
}

}  // namespace
}  // namespace tractview::core::test
