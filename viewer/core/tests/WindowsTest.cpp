// The main window as a user meets it: its size and toolbar, where it and its secondary
// windows open, the page window, and the coordinates under the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "platform/registry/Registry.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"
#include "viewer/core/CoordinateText.h"
#include "viewer/core/HtmlDisplay.h"
#include "viewer/core/MainWindowSize.h"
#include "viewer/core/RegistryWindowPlaces.h"
#include "viewer/core/frmIdentify.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/frmPage.h"
#include "viewer/core/tests/ProjectFixture.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::core::test {
namespace {

// Rounds a twips length to whole pixels with the x-axis factor; pixelsY does the same with the
// y-axis factor. The tests use them to compare window sizes in pixels against design sizes given
// in twips.
int pixelsX(double twips) {
    return int(std::lround(ui::twipsToPixelsX(twips)));
}
int pixelsY(double twips) {
    return int(std::lround(ui::twipsToPixelsY(twips)));
}

// Maps the widget's top-left corner to screen coordinates and keeps its size, so child widgets can
// be compared with the geometry of a top-level window.
QRect globalRect(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// Window places go to a registry in the test's folder for the length of a test.
class WindowsTest : public ProjectTest {
  protected:
    // Installs a registry-backed place store under the test folder and keeps the store it
    // replaces.
    void SetUp() override {
        ProjectTest::SetUp();
        places_ = std::make_unique<RegistryWindowPlaces>(registry::Registry(dir() + "/registry"),
                                                         "Software\\tractview\\Windows");
        previous_ = ui::setWindowPlaceStore(places_.get());
    }
    void TearDown() override {
        // The earlier store is put back before the base teardown, so later tests never write to a
        // store whose registry folder is being removed.
        ui::setWindowPlaceStore(previous_);
        ProjectTest::TearDown();
    }

    // A project of one point layer, loaded into a window that is shown.
    std::unique_ptr<frmMain> loadedShown() {
        // Writes the layer data and a project file whose DataPath is the stored folder, then a
        // database with one map and one view holding layers 1 and 2.
        writeData();
        writeQop("Local=Yes\r\nProfile=No\r\nDefaultDb=project.db\r\nDataPath=" + storedDir() +
                 "\r\n");
        makeDatabase(std::string(kSchema) + R"sql(
INSERT INTO MapInfo VALUES (1, 'Conterminous US', NULL, 1, 1);
INSERT INTO ViewInfo VALUES (1, 'Everything', NULL, 0, 1, 1);
INSERT INTO ViewLayer VALUES (1, 1, 1), (1, 2, 1);
)sql" + layerInsert(1, "Points", 1, "pts.shp", 0, "IdField, InsetLayer", "'VAL', 1") +
                     layerInsert(2, "Polys", 2, "polys.shp", 2));
        auto window = std::make_unique<frmMain>();
        // The window is loaded and shown, without opening the user manual.
        window->load({.showWindow = true, .openUserManual = false});
        return window;
    }

    // Tests read and write saved places through this pointer directly to check and preset where
    // windows open.
    std::unique_ptr<RegistryWindowPlaces> places_;

  private:
    ui::WindowPlaceStore* previous_ = nullptr;
};

// At the designed size of 9690 x 6510 twips, the toolbar's preferred width may not exceed the
// window. Every action needs a visible button lying wholly inside the toolbar.
TEST_F(WindowsTest, EveryToolbarButtonFitsAtTheDesignedWindowWidth) {
    frmMain window;
    window.resize(pixelsX(9690), pixelsY(6510));
    window.show();
    QToolBar* toolbar = window.findChild<QToolBar*>("tbrMain");
    ASSERT_NE(toolbar, nullptr);
    EXPECT_LE(toolbar->sizeHint().width(), window.width());
    for (QAction* action : toolbar->actions()) {
        QWidget* button = toolbar->widgetForAction(action);
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString();
        EXPECT_TRUE(toolbar->rect().contains(button->geometry()))
            << action->objectName().toStdString();
    }
}

// In the large case the expected 968 x 650 keeps the design's ratio: 646 × 650 / 434 ≈ 967.7,
// rounded to 968, and 650 is two thirds of 975. The smaller screens keep 646 x 434 unchanged.
TEST_F(WindowsTest, FirstStartSizeGrowsOnLargeScreensOnly) {
    const QSize designed(646, 434);
    struct Case {
        const char* name;
        QSize available;
        QSize expected;
    };
    const Case cases[] = {
        {"small screen keeps the design", {800, 560}, designed},
        {"tiny screen never shrinks it", {640, 400}, designed},
        {"large screen grows in proportion", {1600, 975}, {968, 650}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstStartSize(designed, c.available), c.expected) << c.name;
    }
}

TEST_F(WindowsTest, MainWindowComesBackWhereItWasClosed) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // The scope closes and destroys the first window, so its place is saved before it is read
        // back.
        auto first = loadedShown();
        EXPECT_GE(first->width(), pixelsX(9690));  // a first start: never below the design
        EXPECT_GE(first->height(), pixelsY(6510));
        first->setGeometry(QRect(screen.topLeft() + QPoint(30, 20), QSize(700, 500)));
        first->close();
    }
    // Closing stores the normal rectangle that was last set, with maximized false.
    const auto saved = places_->load("frmMain");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->normal, QRect(screen.topLeft() + QPoint(30, 20), QSize(700, 500)));
    EXPECT_FALSE(saved->maximized);

    // A new window shown at its remembered place takes exactly the saved rectangle.
    auto again = std::make_unique<frmMain>();
    again->showAtRememberedPlace();
    EXPECT_EQ(again->geometry(), saved->normal);

    // A place saved as maximized reopens the window maximized.
    places_->save("frmMain", {QRect(screen.topLeft() + QPoint(40, 30), QSize(600, 450)), true});
    auto maximised = std::make_unique<frmMain>();
    maximised->showAtRememberedPlace();
    EXPECT_TRUE(maximised->isMaximized());

    // A place left on a screen that is gone opens as at a first start.
    places_->save("frmMain", {QRect(-5000, -5000, 600, 450), false});
    auto lost = std::make_unique<frmMain>();
    lost->showAtRememberedPlace();
    // Only overlap with the primary screen's available area is required here, not a particular
    // position.
    EXPECT_TRUE(screen.intersects(lost->geometry()));
}

TEST_F(WindowsTest, IdentifyWindowIsOwnedAndOpensBesideTheMapThenWhereLeft) {
    auto window = loadedShown();
    window->setGeometry(
        QRect(QGuiApplication::primaryScreen()->availableGeometry().topLeft(), QSize(640, 440)));
    // Processing events lets the new geometry take effect before the identify window is placed
    // against the map.
    QCoreApplication::processEvents();
    // The identify window is a child of the main window and has the Dialog window type.
    frmIdentify& identify = window->identifyWindow();
    EXPECT_EQ(identify.parentWidget(), window.get());
    EXPECT_EQ(identify.windowType(), Qt::Dialog);  // the main window's transient
    identify.show();
    // The first placement is judged in screen coordinates. Its top may not be above the map, it
    // may not cover the toolbar, and its right edge must pass the map's centre.
    const QRect map = globalRect(*window->MapArea());
    const QRect toolbar = globalRect(*window->findChild<QToolBar*>("tbrMain"));
    EXPECT_GE(identify.geometry().top(), map.top());
    EXPECT_FALSE(identify.geometry().intersects(toolbar));
    EXPECT_GT(identify.geometry().right(), map.center().x());  // the map's side, not the legend's

    // After a move of (-40, 25), the window is closed and deleted. identifyWindow() then has to
    // build a new one, which reopens at the moved geometry.
    identify.move(identify.pos() + QPoint(-40, 25));
    const QRect left = identify.geometry();
    identify.close();
    delete &identify;
    frmIdentify& reopened = window->identifyWindow();
    reopened.show();
    EXPECT_EQ(reopened.geometry(), left);
}

TEST_F(WindowsTest, StatusBarShowsTheMapCoordinatesUnderTheMouse) {
    auto window = loadedShown();
    mapcomponent::Map& map = *window->MapArea();
    // Before the mouse moves, the panel shows only its label.
    EXPECT_EQ(window->panelText("lon"), "Easting");
    // A move a third of the way across and a quarter of the way down is sent straight to the map
    // widget, with no button held.
    const QPoint at(map.width() / 3, map.height() / 4);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), map.mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&map, &move);

    // The expected point converts the pixel position to twips and then to map units. The number of
    // decimals comes from the map distance that one pixel covers.
    const mapcomponent::Point expected =
        map.ToMapPoint(ui::pixelsToTwipsX(at.x()), ui::pixelsToTwipsY(at.y()));
    const double perPixel = map.ToMapDistance(ui::pixelsToTwipsX(1));
    const int decimals = coordinateDecimals(perPixel);
    EXPECT_EQ(window->panelText("lon"), "Easting " + QString::number(expected.X, 'f', decimals));
    EXPECT_EQ(window->panelText("lat"), "Northing " + QString::number(expected.Y, 'f', decimals));
    // mid(8) drops "Easting ", and the number left must lie within one pixel's map distance of the
    // true value.
    EXPECT_NEAR(window->panelText("lon").mid(8).toDouble(), expected.X, perPixel);
}

TEST_F(WindowsTest, CoordinatePrecisionFollowsTheScale) {
    struct Case {
        double unitsPerPixel;
        int decimals;
    };
    // One unit per pixel or more shows no decimals. Finer scales add digits (0.5 → 1, 0.01 → 2,
    // 0.0004 → 4), 1e-15 stops at 9, and 0 gives 0.
    const Case cases[] = {{2500, 0}, {1, 0}, {0.5, 1}, {0.01, 2}, {0.0004, 4}, {1e-15, 9}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(coordinateDecimals(c.unitsPerPixel), c.decimals) << c.unitsPerPixel;
    }
    // The same rule formats a value: at 0.01 units per pixel, -105.123456 becomes -105.12. A NaN
    // gives empty text.
    EXPECT_EQ(coordinateText(-105.123456, 0.01), "-105.12");
    EXPECT_EQ(coordinateText(std::nan(""), 0.01), "");
}

// Pages of a project: one with a picture and links, a second page, a picture.
class PageWindowTest : public ProjectTest {
  protected:
    // Builds pages/first.html with a 40 x 30 red picture in pics and three links: one to an
    // existing page, one web address and one to a missing file. It also writes pages/second.html.
    // The shown owner is registered as the owner of page windows, and TearDown clears it.
    void SetUp() override {
        ProjectTest::SetUp();
        QDir(QString::fromStdString(dir())).mkpath("pages/pics");
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(QString::fromStdString(dir() + "/pages/pics/red.png")));
        writeFile("pages/first.html",
                  "<html><head><title>First page</title></head><body><p>Rationale</p>"
                  "<img src=\"pics/red.png\" width=\"40\" height=\"30\">"
                  "<p><a href=\"second.html\">next</a> <a href=\"https://example.org/a\">web</a>"
                  " <a href=\"gone.html\">gone</a></p></body></html>");
        writeFile("pages/second.html",
                  "<html><head><title>Second page</title></head><body>Two</body></html>");
        owner_.resize(600, 400);
        owner_.show();
        setPageOwner(&owner_);
    }
    void TearDown() override {
        setPageOwner(nullptr);
        ProjectTest::TearDown();
    }
    QString page(const char* name) const {
        return QDir(QString::fromStdString(dir())).filePath(QString("pages/") + name);
    }
    // Returns the page window found among the owner's children, or null if none has been shown.
    frmPage* window() const { return owner_.findChild<frmPage*>(); }

    QWidget owner_;
};

// The page window is a shown Dialog titled from the page's title element.
TEST_F(PageWindowTest, ShowsThePageWithItsPictureInAnOwnedWindow) {
    ASSERT_TRUE(htmlDisplay().showPage(QUrl::fromLocalFile(page("first.html"))));
    frmPage* shown = window();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowType(), Qt::Dialog);
    EXPECT_EQ(shown->windowTitle(), "First page");
    // Pure red pixels in a grab of the browser are counted. At least half of the picture's 1200
    // pixels must be red, which needs the relative src to resolve against the page's folder.
    const QImage picture = shown->browser()->grab().toImage();
    int red = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            red += picture.pixelColor(x, y) == QColor(Qt::red);
        }
    }
    EXPECT_GE(red, 40 * 30 / 2);  // the picture was found beside the page and drawn

    // The next page reuses the window.
    ASSERT_TRUE(htmlDisplay().showPage(QUrl::fromLocalFile(page("second.html"))));
    // Showing a second page keeps a single page window and retitles it.
    EXPECT_EQ(owner_.findChildren<frmPage*>().size(), 1);
    EXPECT_EQ(window()->windowTitle(), "Second page");
}

TEST_F(PageWindowTest, LinksFollowLocalPagesInsideAndSendWebAddressesOut) {
    ASSERT_TRUE(htmlDisplay().showPage(QUrl::fromLocalFile(page("first.html"))));
    frmPage* shown = window();
    std::vector<QUrl> outside;
    // The recording opener stands in for handing URLs to the system; it returns true so that they
    // count as opened.
    shown->setExternalOpener([&](const QUrl& url) {
        outside.push_back(url);
        return true;
    });

    // A web address goes to the opener, and the window keeps its current page.
    shown->followLink(QUrl("https://example.org/a"));
    EXPECT_EQ(outside, std::vector<QUrl>({QUrl("https://example.org/a")}));
    EXPECT_EQ(shown->source(), QUrl::fromLocalFile(page("first.html")));

    // A missing local file gives one message naming its full path and leaves the page unchanged.
    shown->followLink(QUrl("gone.html"));
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0].text,
              page("gone.html").toStdString() + " cannot be shown: the file does not exist.");
    EXPECT_EQ(shown->source(), QUrl::fromLocalFile(page("first.html")));

    // An existing local page loads inside the same window without calling the opener again.
    shown->followLink(QUrl("second.html"));
    EXPECT_EQ(shown->source(), QUrl::fromLocalFile(page("second.html")));
    EXPECT_EQ(outside.size(), 1u);
}

TEST_F(PageWindowTest, APageThatCannotBeReadIsNotShown) {
    // A missing file and a folder named like a page both return false, and no page window is
    // created.
    EXPECT_FALSE(htmlDisplay().showPage(QUrl::fromLocalFile(page("gone.html"))));
    QDir(QString::fromStdString(dir())).mkpath("pages/chapter.html");  // a folder
    EXPECT_FALSE(htmlDisplay().showPage(QUrl::fromLocalFile(page("chapter.html"))));
    EXPECT_EQ(window(), nullptr);
}

}  // namespace
}  // namespace tractview::core::test
