/*
 * Checks window placement: the pure geometry of besideAnchor and reachablePlace on fixed screens,
 * then ownWindow on real widgets, where an owned window opens over the anchor and a later window
 * of the same name returns where the first was left.
 */
#include "platform/ui/WindowPlacement.h"

#include "platform/ui/tests/GuiApplication.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace tractview::ui {
namespace {

TEST(WindowPlacement, SecondaryWindowsOpenBesideTheAnchor) {
    const QRect screen(0, 0, 1600, 1000);
    const QRect anchor(300, 80, 700, 500);  // the main map inside its window
    struct Case {
        const char* name;
        QRect owner;
        QSize window;
        QPoint expected;
    };
    // The last two cases use the fallback inside the anchor. 999 + 1 - 8 - 800 = 192 is left of
    // the anchor, so x is its left edge, 300. With height 960, y = 80 + 8 + 24 = 112 is clamped to
    // 1000 - 960 = 40.
    const Case cases[] = {
        {"room right of the owner", {0, 0, 1000, 600}, {450, 350}, {1008, 80}},
        {"no room: inside the anchor's top-right", {0, 0, 1300, 600}, {450, 350}, {542, 112}},
        {"wider than the anchor: its left edge", {0, 0, 1300, 600}, {800, 350}, {300, 112}},
        {"taller than the room below: kept on screen", {0, 0, 1300, 600}, {450, 960}, {542, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(besideAnchor(c.window, anchor, c.owner, screen), c.expected) << c.name;
    }
}

TEST(WindowPlacement, PlacesOutOfReachAreDropped) {
    const QList<QRect> screens = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 1024)};
    struct Case {
        const char* name;
        QRect saved;
        bool kept;
    };
    // The title case fails because rows -300 to -277 lie above every screen. At x 5000 no screen
    // overlaps at all. Zero width is rejected before any screen is tried.
    const Case cases[] = {
        {"on the first screen", {100, 100, 600, 400}, true},
        {"on the second screen", {2000, 200, 600, 400}, true},
        {"mostly off to the right, title still showing", {2800, 100, 600, 400}, false},
        {"three quarters showing", {-150, 100, 600, 400}, true},
        {"title above every screen", {100, -300, 600, 400}, false},
        {"a screen that is gone", {5000, 100, 600, 400}, false},
        {"empty", {100, 100, 0, 400}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reachablePlace(c.saved, screens).has_value(), c.kept) << c.name;
    }
}

class OwnedWindowTest : public test::GuiTest {
  protected:
    void SetUp() override {
        test::GuiTest::SetUp();
        // Passing nullptr selects the memory store, which is static and so keeps places saved
        // under one name across tests in the same process. The previous store is restored in
        // TearDown.
        previous_ = setWindowPlaceStore(nullptr);
        owner_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(owner_.get());
        // The 60-pixel top margin keeps the map below a strip, so opening over the map means
        // opening below that strip.
        layout->setContentsMargins(0, 60, 0, 0);  // a toolbar's strip above the map
        map_ = new QWidget(owner_.get());
        layout->addWidget(map_);
        setPlacementAnchor(*owner_, *map_);
        // Slightly smaller than the available area, which leaves no room to the right; the window
        // therefore opens inside the map.
        owner_->setGeometry(
            QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 0, -10, -10));
        owner_->show();
    }
    void TearDown() override {
        owner_.reset();
        setWindowPlaceStore(previous_);
        test::GuiTest::TearDown();
    }

    std::unique_ptr<QWidget> owner_;
    QWidget* map_ = nullptr;
    WindowPlaceStore* previous_ = nullptr;
};

TEST_F(OwnedWindowTest, OwnedWindowsStayWithTheOwnerAndComeBackWhereLeft) {
    // Created as a plain Qt::Window so the test can see ownWindow turn it into a Dialog.
    auto* window = new QWidget(owner_.get(), Qt::Window);
    window->resize(200, 150);
    ownWindow(*window, *owner_, "Identify");
    EXPECT_EQ(window->parentWidget(), owner_.get());
    EXPECT_EQ(window->windowType(), Qt::Dialog);  // transient for the owner
    window->show();
    const QRect map(map_->mapToGlobal(QPoint(0, 0)), map_->size());
    EXPECT_TRUE(map.contains(window->geometry())) << "opens over the map, below the toolbar";

    // Moved after placement; the close that follows saves this geometry under "Identify".
    window->move(window->pos() + QPoint(-30, 40));
    const QRect left = window->geometry();
    window->close();
    delete window;

    auto* again = new QWidget(owner_.get(), Qt::Window);
    again->resize(300, 100);
    // Same name and PlaceAndSize, so the saved size replaces 300x100 too.
    ownWindow(*again, *owner_, "Identify");
    again->show();
    EXPECT_EQ(again->geometry(), left);

    // A window sized by its content takes back only its place.
    again->close();
    // PlaceOnly keeps the window's own 120x90 and takes only the saved top-left.
    auto* photo = new QWidget(owner_.get(), Qt::Window);
    photo->resize(120, 90);
    ownWindow(*photo, *owner_, "Identify", Remember::PlaceOnly);
    photo->show();
    EXPECT_EQ(photo->geometry(), QRect(left.topLeft(), QSize(120, 90)));
}

}  // namespace
}  // namespace tractview::ui
