// Identify, hot links, descriptions and the Help menu on a small project.
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include "platform/ui/Twips.h"
#include "viewer/core/HelpPages.h"
#include "viewer/core/HtmlDisplay.h"
#include "viewer/core/Identify.h"
#include "viewer/core/Resources.h"
#include "viewer/core/frmAbout.h"
#include "viewer/core/frmIdentify.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/frmPhoto.h"
#include "viewer/core/tests/ProjectFixture.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::core::test {
namespace {

// Records the pages handed to the browser; answers as told.
class RecordingHtmlDisplay : public HtmlDisplay {
  public:
    // Every page asked for is kept in order, and answer is returned. Setting answer to false makes
    // the browser appear to fail.
    bool showPage(const QUrl& page) override {
        pages.push_back(page);
        return answer;
    }
    std::vector<QUrl> pages;
    bool answer = true;
};

// Rounds a horizontal twips length to whole pixels, since the window sizes are compared in pixels.
int pixels(double twips) {
    return int(std::lround(ui::twipsToPixelsX(twips)));
}

// Sites (points; fields in table order ZONE, ID, AREA, Code, PHOTO, CAPTION; two sites
// within the click tolerance of each other at (10, 10)), Lower ids (a field "Id") and an
// image layer.
class InfoToolsTest : public ProjectTest {
  protected:
    // The first two sites lie 0.01 apart, inside one click tolerance, so clicks at (10, 10) meet
    // both. East points to a missing photo. West points to an image 300 pixels taller than the
    // primary screen. Sites, Lower ids and Relief get layer ids 1 to 3, all in view 1. The map and
    // inset areas get fixed sizes so that map points turn into the same pixels each run.
    void SetUp() override {
        ProjectTest::SetUp();
        writeData();
        const QString data = QString::fromStdString(dir() + "/data");
        using mapcomponent::test::writeShapefile;
        writeShapefile(data, "sites", wkbPoint,
                       {{"ZONE", OFTString},
                        {"ID", OFTInteger},
                        {"AREA", OFTReal},
                        {"Code", OFTString},
                        {"PHOTO", OFTString},
                        {"CAPTION", OFTString}},
                       {{"POINT (10 10)", {"North", 7, 2.5, "x1", "photos\\one.png", "Creek"}},
                        {"POINT (10.01 10)", {"South", 8, 4.0, "x2", "photos\\one.png", "Hill"}},
                        {"POINT (40 40)", {"East", 9, 1.0, "x3", "photos\\gone.png", "Pit"}},
                        {"POINT (0 0)", {"West", 10, 1.0, "x4", "photos\\tall.png", ""}}});
        writeShapefile(data, "lower", wkbPoint, {{"Id", OFTInteger}, {"NAME", OFTString}},
                       {{"POINT (10 10)", {3, "Lower"}}});
        QDir(QString::fromStdString(dir())).mkpath("photos");
        QImage small(120, 80, QImage::Format_RGB32);
        small.fill(Qt::darkGreen);
        ASSERT_TRUE(small.save(QString::fromStdString(dir() + "/photos/one.png")));
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QImage tall(100, screen.height() + 300, QImage::Format_RGB32);
        tall.fill(Qt::gray);
        ASSERT_TRUE(tall.save(QString::fromStdString(dir() + "/photos/tall.png")));
        writeFile("sites.html", "<html></html>");

        writeQop("Local=Yes\r\nProfile=No\r\nDefaultDb=project.db\r\nDataPath=" + storedDir() +
                 "\r\n");
        makeDatabase(
            std::string(kSchema) + R"sql(
INSERT INTO MapInfo VALUES (1, 'Conterminous US', 'us.html', 1, 1);
INSERT INTO ViewInfo VALUES (1, 'Everything', 'missing.html', 0, 1, 1);
INSERT INTO ViewLayer VALUES (1, 1, 1), (1, 2, 1), (1, 3, 1);
)sql" +
            layerInsert(1, "Sites", 1, "sites.shp", 0,
                        "IdField, LabelField, HotLinkField, Html, InsetLayer",
                        "'ZONE', 'CAPTION', 'PHOTO', 'sites.html', 1") +
            layerInsert(2, "Lower ids", 2, "lower.shp", 0, "IdField, Html", "'Id', 'gone.html'") +
            layerInsert(3, "Relief", 3, "img.tif", 4));
        // The recording display goes in before the window is built, so every page the window opens
        // lands in display. The display it replaces is kept for TearDown.
        previous_ = setHtmlDisplay(&display);
        window = std::make_unique<frmMain>();
        window->MapArea()->setFixedSize(400, 400);
        window->MapInset()->setFixedSize(200, 200);
        window->load({.showWindow = false, .openUserManual = false});
    }
    // SetUp is undone in reverse order: the window is released before the previous display is put
    // back.
    void TearDown() override {
        window.reset();
        setHtmlDisplay(previous_);
        ProjectTest::TearDown();
    }

    // Clicks the main map at a map point with the tool of a toolbar key.
    void clickWith(const std::string& key, double x, double y) {
        // The tool is chosen first because the click's effect depends on the current tool.
        // FromMapPoint gives twips, which are turned into pixels per axis for the mouse event.
        window->toolbarClick(key);
        const QPointF at = window->MapArea()->FromMapPoint({x, y});
        QTest::mouseClick(window->MapArea(), Qt::LeftButton, {},
                          QPoint(pixels(at.x()), int(std::lround(ui::twipsToPixelsY(at.y())))));
    }
    std::vector<std::string> messageTexts() {
        std::vector<std::string> texts;
        for (const auto& m : ui_.messages())
            texts.push_back(m.text);
        return texts;
    }
    // Only direct children of the main window are counted, so each photo window opened by a
    // hot-link click shows up here.
    QList<frmPhoto*> photos() {
        return window->findChildren<frmPhoto*>(Qt::FindDirectChildrenOnly);
    }

    RecordingHtmlDisplay display;
    std::unique_ptr<frmMain> window;

  private:
    HtmlDisplay* previous_ = nullptr;
};

// Of the two sites under the click, only North, the first in table order, is listed. Its ID field
// is left out, and every other field keeps table order. On the next layer a field spelled Id is
// listed. That list has two rows, which shows the earlier five were cleared.
TEST_F(InfoToolsTest, IdentifyListsTheFirstFeatureInTableOrderWithoutID) {
    window->ActivateLayer("Sites");
    clickWith("id", 10, 10);
    EXPECT_TRUE(ui_.messages().empty());
    frmIdentify& list = window->identifyWindow();
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(list.windowTitle(), "Identify");
    EXPECT_EQ(list.lviewIdentify()->headerItem()->text(0), "Item:");
    EXPECT_EQ(list.lviewIdentify()->headerItem()->text(1), "Value:");
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 0; i < list.rowCount(); ++i)
        rows.emplace_back(list.item(i), list.value(i));
    const std::vector<std::pair<QString, QString>> expected = {{"ZONE", "North"},
                                                               {"AREA", "2.5"},
                                                               {"Code", "x1"},
                                                               {"PHOTO", "photos\\one.png"},
                                                               {"CAPTION", "Creek"}};
    EXPECT_EQ(rows, expected);

    // A field spelled "Id" is listed; the list is cleared before each identify.
    window->ActivateLayer("Lower ids");
    clickWith("id", 10, 10);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.item(0), "Id");
    EXPECT_EQ(list.value(0), "3");
}

// Identify is called directly with the twips point. It returns null both for an image layer and
// for a click that meets no feature, each time with its own message. The identify window never
// opens.
TEST_F(InfoToolsTest, IdentifyTellsWhyNothingIsListed) {
    struct Case {
        const char* layer;
        double x, y;
        const char* message;
    };
    const Case cases[] = {
        {"Relief", 10, 10, "Please select Feature Layer instead of Image for 'Identify'."},
        {"Sites", 25, 25, "No match found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        window->ActivateLayer(c.layer);
        const QPointF at = window->MapArea()->FromMapPoint({c.x, c.y});
        EXPECT_EQ(Identify(*window, at.x(), at.y()), nullptr);
        ASSERT_FALSE(ui_.messages().empty());
        EXPECT_EQ(ui_.messages().back().text, c.message);
    }
    EXPECT_FALSE(window->identifyWindow().isVisible());
}

// The window starts at 6800 by 5200 twips. After a resize, the list fills the width and the
// frame's height less 500 twips. The value column takes what is left after the item column and
// 1000 twips. When the window is made only 500 twips wider than the item column, the value column
// keeps its old width instead of shrinking.
TEST_F(InfoToolsTest, IdentifyWindowKeepsTheValueColumnFillingTheList) {
    frmIdentify& list = window->identifyWindow();
    EXPECT_EQ(list.size(), QSize(pixels(6800), int(std::lround(ui::twipsToPixelsY(5200)))));
    list.show();
    list.resize(600, 400);
    QTreeWidget* view = list.lviewIdentify();
    const int frameExtra = list.frameGeometry().height() - list.height();
    EXPECT_EQ(view->height(), 400 + frameExtra - int(std::lround(ui::twipsToPixelsY(500))));
    EXPECT_EQ(view->width(), 600);
    EXPECT_EQ(view->columnWidth(1), 600 - view->columnWidth(0) - pixels(1000));
    // Too narrow for the rule: the value column keeps its width.
    const int before = view->columnWidth(1);
    list.resize(view->columnWidth(0) + pixels(500), 400);
    EXPECT_EQ(view->columnWidth(1), before);
}

// Each click opens a new window, even on the same site. The window is titled with the first site's
// CAPTION and holds the 120 by 80 picture. The site with a missing photo and the click on nothing
// each add one message and open no window.
TEST_F(InfoToolsTest, HotLinksOpenAWindowPerPhotoOrSayWhatIsMissing) {
    window->ActivateLayer("Sites");
    clickWith("hotlink", 10, 10);
    clickWith("hotlink", 10, 10);
    EXPECT_TRUE(ui_.messages().empty());
    ASSERT_EQ(photos().size(), 2);
    for (frmPhoto* photo : photos()) {
        EXPECT_TRUE(photo->isVisible());
        EXPECT_EQ(photo->windowTitle(), "Creek");
        EXPECT_EQ(photo->picture().size(), QSize(120, 80));
    }

    clickWith("hotlink", 40, 40);
    clickWith("hotlink", 25, 25);
    const std::vector<std::string> expected = {
        "Can't find associated photograph file\r\n" + dir() + "/photos/gone.png", "No match found"};
    EXPECT_EQ(messageTexts(), expected);
    EXPECT_EQ(photos().size(), 2);
}

// A picture that fits gives a frame of its own width, and of its height plus 400 twips. A picture
// taller than the screen is held to the screen's height. An empty file name and a missing file
// each give an information message and leave the window hidden.
TEST_F(InfoToolsTest, PhotoWindowFitsThePictureWithinTheScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    frmPhoto small(window.get());
    small.PictureFile = dir() + "/photos/one.png";
    small.Load();
    EXPECT_EQ(small.windowTitle(), "Picture");  // no title given
    EXPECT_EQ(small.frameGeometry().width(), 120);
    EXPECT_EQ(small.frameGeometry().height(), 80 + int(std::lround(ui::twipsToPixelsY(400))));

    frmPhoto tall(window.get());
    tall.PictureFile = dir() + "/photos/tall.png";
    tall.PictureTitle = "Tall";
    tall.Load();
    EXPECT_EQ(tall.frameGeometry().height(), screen.height());
    EXPECT_EQ(tall.windowTitle(), "Tall");
    EXPECT_TRUE(ui_.messages().empty());

    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {{"", "No picture to load"},
                          {dir() + "/none.png", "Could not find file " + dir() + "/none.png"}};
    for (const Case& c : cases) {
        frmPhoto photo(window.get());
        photo.PictureFile = c.file;
        photo.Load();
        EXPECT_FALSE(photo.isVisible());
        ASSERT_FALSE(ui_.messages().empty());
        EXPECT_EQ(ui_.messages().back().text, c.message);
        EXPECT_EQ(ui_.messages().back().icon, ui::Icon::Information);
    }
}

// On tab 0 the page comes from the active layer; with no active layer, the button is turned off
// and nothing opens. A missing page is named by the project folder path, under the title
// Description. A page the browser refuses is named by the stored data path instead.
TEST_F(InfoToolsTest, DescriptionShowsThePageOfTheActiveLayerOrOfTheTreeNode) {
    window->setCurrentTab(0);
    window->toolbarClick("html");  // no active layer
    EXPECT_FALSE(window->button("html")->isEnabled());
    EXPECT_TRUE(display.pages.empty());

    window->ActivateLayer("Sites");
    window->toolbarClick("html");
    ASSERT_EQ(display.pages.size(), 1u);
    EXPECT_EQ(display.pages[0],
              QUrl::fromLocalFile(QDir(QString::fromStdString(dir())).filePath("sites.html")));

    window->ActivateLayer("Lower ids");
    window->toolbarClick("html");
    // The Sites page exists, so the browser is asked to show it, and this refusal is what produces
    // the second message.
    display.answer = false;
    window->ActivateLayer("Sites");
    window->toolbarClick("html");
    ASSERT_EQ(ui_.messages().size(), 2u);
    EXPECT_EQ(ui_.messages()[0].text, dir() + "/gone.html not available.");
    EXPECT_EQ(ui_.messages()[0].title, "Description");
    EXPECT_EQ(ui_.messages()[1].text, "The page " + storedDir() + "sites.html cannot be shown.");
    EXPECT_EQ(ui_.messages()[1].icon, ui::Icon::Information);

    // The tree page: the selected view's page, then nothing selected.
    window->setCurrentTab(1);
    QTreeWidget* tree = window->tvwData();
    // The node two levels below the first top-level item is the view, whose page is missing.html.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
    window->toolbarClick("html");
    EXPECT_EQ(ui_.messages().back().text, dir() + "/missing.html not available.");
    tree->setCurrentItem(nullptr);
    // The button is turned back on by hand so the click goes through; the empty selection alone
    // then turns it off and adds no message.
    window->button("html")->setEnabled(true);
    window->toolbarClick("html");
    EXPECT_FALSE(window->button("html")->isEnabled());
    EXPECT_EQ(ui_.messages().size(), 3u);
}

// Both requests name their missing pages with backslash relative paths and open nothing. Once the
// FAQ file exists, the same request opens it and adds no message.
TEST_F(InfoToolsTest, HelpPagesOpenWhenPresentAndAreNamedWhenMissing) {
    emit window->helpRequested("faq");
    ShowHelpPage(res::UserManual);
    const std::vector<std::string> expected = {
        "The FAQ (documentation\\faq\\faq.html) does not exist",
        "The User Manual (documentation\\userman.html) does not exist"};
    EXPECT_EQ(messageTexts(), expected);
    EXPECT_TRUE(display.pages.empty());

    QDir(QString::fromStdString(dir())).mkpath("documentation/faq");
    writeFile("documentation/faq/faq.html", "<html></html>");
    emit window->helpRequested("faq");
    ASSERT_EQ(display.pages.size(), 1u);
    EXPECT_TRUE(display.pages[0].toLocalFile().endsWith("documentation/faq/faq.html"));
    EXPECT_EQ(ui_.messages().size(), 2u);
}

// A window matches when its title contains the text, compared with case. Only the first 255 title
// characters are read, so "Tail" after 255 x's is not found. No window has the last title at all.
TEST_F(InfoToolsTest, BringWindowToFrontFindsAnOwnWindowByPartOfItsTitle) {
    QWidget first;
    first.setWindowTitle("Report - Viewer");
    QWidget second;
    second.setWindowTitle(QString(255, 'x') + "Tail");
    first.show();
    second.show();
    EXPECT_TRUE(BringWindowToFront("Report"));
    EXPECT_FALSE(BringWindowToFront("report"));  // case counts
    EXPECT_FALSE(BringWindowToFront("Tail"));    // beyond the 255 characters read
    EXPECT_FALSE(BringWindowToFront("Netscape"));
}

// The version label is expected to hold three dot-separated parts. The window is at least the
// picture's height plus 4000 twips tall. Clicking the picture and then the credit label hands each
// one's fixed address to the display, in that order.
TEST_F(InfoToolsTest, AboutWindowShowsTitleVersionAndOpensItsPages) {
    frmAbout about(window.get());
    EXPECT_EQ(about.windowTitle(), "Ferrow Aurelith");
    EXPECT_TRUE(about.lblVersion()->text().startsWith("Version "));
    EXPECT_EQ(about.lblVersion()->text().count('.'), 2);
    EXPECT_GE(about.height(),
              about.picture()->pixmap().height() + int(std::lround(ui::twipsToPixelsY(4000))));
    QTest::mouseClick(about.picture(), Qt::LeftButton);
    QTest::mouseClick(about.lblCredit(), Qt::LeftButton);
    ASSERT_EQ(display.pages.size(), 2u);
    EXPECT_EQ(display.pages[0], frmAbout::pictureAddress());
    EXPECT_EQ(display.pages[1], frmAbout::creditAddress());
}

}  // namespace
}  // namespace tractview::core::test
