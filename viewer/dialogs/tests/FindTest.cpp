// The find window: its patterns and expressions, the search over chosen layers, the
// history and the four actions on a picked row.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "viewer/dialogs/Dialogs.h"
#include "viewer/dialogs/FeatureFinder.h"
#include "viewer/dialogs/LikePattern.h"
#include "viewer/dialogs/QueryDialogs.h"
#include "viewer/dialogs/frmFind.h"
#include "viewer/dialogs/tests/QueryFixture.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::dialogs::test {
namespace {

// Each case below gives a text, a pattern and the expected result.
TEST(LikePatternTest, WildcardsListsAndCase) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    // In these cases "*" matches any run of characters including none, "?" exactly one character
    // and "#" one digit. A bracket holds a list or a range, and "!" negates it. A "[" with no "]"
    // after it is literal, and "[]" matches nothing, so "a[]b" matches "ab".
    const Case cases[] = {
        {"xaby", "*ab*", true},
        {"xABy", "*ab*", false},  // letters keep their case
        {"ab", "*ab*", true},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"a1c", "a#c", true},
        {"abc", "a#c", false},
        {"b", "[abc]", true},
        {"d", "[a-c]", false},
        {"d", "[!a-c]", true},
        {"b", "[!a-c]", false},
        {"x[y", "*[*", true},
        {"[", "[[]", true},  // "[" without "]" stands for itself
        {"axxbxxc", "a*b*c", true},
        {"axxbxx", "a*b*c", false},
        {"12ab", "*[ab]*", true},
        {"ab", "a[]b", true},  // "[]" matches nothing
    };
    for (const Case& c : cases) {
        // The streamed text names the failing case.
        EXPECT_EQ(matchesLike(QString(c.text), QString(c.pattern)), c.matches)
            << c.text << " like " << c.pattern;
    }
}

// Worked case: the text "ab" over fields A and B gives "A ilike '%AB%'", uppercased, then "B ilike
// '%ab%'", as typed, joined by "or". In "O'Brien" the quote is doubled after uppercasing. An empty
// field list gives an empty string.
TEST(FindExpressionTest, FirstTermUpperCaseOthersAsTypedQuotesDoubled) {
    EXPECT_EQ(findExpression({"A", "B"}, "ab"), "A ilike '%AB%' or B ilike '%ab%'");
    EXPECT_EQ(findExpression({"NAME"}, "O'Brien"), "NAME ilike '%O''BRIEN%'");
    EXPECT_EQ(findExpression({}, "ab"), "");
}

class FindWindowTest : public QueryWindowTest {
  protected:
    // Opens the window through the toolbar's "find" button and takes the frmFind child. The ASSERT
    // stops a test that found none.
    void SetUp() override {
        QueryWindowTest::SetUp();
        window_ = loadSmallProject();
        attachDialogs(*window_);
        window_->toolbarClick("find");
        find_ = window_->findChild<frmFind*>();
        ASSERT_NE(find_, nullptr);
    }

    void chooseLayer(const QString& name) {
        // front() needs at least one exact match, so the name must be offered; otherwise the call
        // is undefined.
        find_->lstLayers->findItems(name, Qt::MatchExactly).front()->setSelected(true);
    }
    void search(const QString& text) {
        find_->cboSearchList->setEditText(text);
        // Calls the click handler directly, so the Find button's enabled state is not checked.
        find_->cmdFind_Click();
    }
    std::vector<QStringList> gridRows() const {
        std::vector<QStringList> rows;
        for (int r = 0; r < find_->grdFind->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < find_->grdFind->columnCount(); ++c) {
                // Every cell must have an item, or the text read fails.
                cells << find_->grdFind->item(r, c)->text();
            }
            rows.push_back(cells);
        }
        return rows;
    }
    QStringList history() const {
        QStringList items;
        for (int i = 0; i < find_->cboSearchList->count(); ++i) {
            // The items in combo order, which is newest first, as
            // HistoryKeepsOneEntryPerTextAsTyped shows.
            items << find_->cboSearchList->itemText(i);
        }
        return items;
    }
    mapcomponent::Map& map() { return *window_->MapArea(); }

    std::unique_ptr<core::frmMain> window_;
    frmFind* find_ = nullptr;
};

TEST_F(FindWindowTest, OpensOnTheFeatureLayersWithFindDisabled) {
    EXPECT_EQ(find_->windowTitle(), "Find Features");
    EXPECT_TRUE(find_->isVisible());
    QStringList featureLayers;
    for (int i = 0; i < map().Layers().count(); ++i) {
        // Only layers of type 0 are counted, the same filter the window is expected to apply.
        if (map().Layers().item(i)->LayerType() == 0) {
            featureLayers << map().Layers().item(i)->Name();
        }
    }
    QStringList offered;
    for (int i = 0; i < find_->lstLayers->count(); ++i) {
        offered << find_->lstLayers->item(i)->text();
    }
    EXPECT_EQ(offered, featureLayers);
    EXPECT_EQ(offered.size(), 3);  // the image is not offered
    EXPECT_EQ(find_->lblNumFeats->text(), "0 matches found");
    // Find stays disabled until a layer is chosen and enabled after one is.
    EXPECT_FALSE(find_->cmdFind->isEnabled());
    chooseLayer("People");
    EXPECT_TRUE(find_->cmdFind->isEnabled());
    for (QPushButton* b :
         {find_->cmdHighlight, find_->cmdInsertPin, find_->cmdPanTo, find_->cmdZoomTo}) {
        EXPECT_FALSE(b->isEnabled());
    }
    // Opening the window already puts one symbol on the tracking layer. Its style, character index
    // and colour are checked as given.
    EXPECT_EQ(map().trackingLayer().symbolCount(), 1);
    EXPECT_EQ(map().trackingLayer().symbol(0).style, 4);
    EXPECT_EQ(map().trackingLayer().symbol(0).characterIndex, 88);
    EXPECT_EQ(map().trackingLayer().symbol(0).color, 0xFF0000u);
}

TEST_F(FindWindowTest, EmptyTextIsRefused) {
    chooseLayer("People");
    // The Ok answer must be scripted, since unscripted questions throw.
    ui_.answerMessage(ui::Answer::Ok);
    search("");
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0].text, "Please enter a search string");
    EXPECT_EQ(ui_.messages()[0].icon, ui::Icon::Information);
    // A refused search adds nothing to the history.
    EXPECT_TRUE(history().isEmpty());
}

TEST_F(FindWindowTest, RowsNeedTheTextAsTypedOneRowPerMatchingField) {
    chooseLayer("People");
    // Records are picked case-insensitively (see findExpression), but a row needs a field that
    // matches "*ab*" as typed. Record 0's A "xABy" gives no row and its B "xaby" does. Record 1
    // gives two rows, one for A and one for B.
    search("ab");
    // xABy in A gives no row, xaby in B does; one record gives two rows.
    const std::vector<QStringList> expected = {{"People", "B", "xaby"},
                                               {"People", "A", "ab here"},
                                               {"People", "B", "and ab"},
                                               {"People", "A", "12ab"},
                                               {"People", "B", "[ab]"}};
    EXPECT_EQ(gridRows(), expected);
    // 4 records give these 5 rows.
    EXPECT_EQ(find_->lblNumFeats->text(), "5 matches found");  // rows, not records
    EXPECT_EQ(find_->grdFind->horizontalHeaderItem(0)->text(), "Layer");
    EXPECT_EQ(find_->grdFind->horizontalHeaderItem(2)->text(), "Value");
    const auto& rows = find_->finder().rows();
    // Rows 1 and 2 come from the same record, at (10,10), so both shapes have X 10.
    EXPECT_EQ(rows[1].record, rows[2].record);
    EXPECT_EQ(find_->finder().shapeOfRow(1)->X(), 10);
    EXPECT_EQ(find_->finder().shapeOfRow(2)->X(), 10);
}

TEST_F(FindWindowTest, TextsWithQuotesWildcardsAndNoMatch) {
    chooseLayer("People");
    chooseLayer("Polys");
    struct Case {
        QString text;
        std::vector<QStringList> rows;
    };
    // "O'Brien" only works if the quote is doubled in the expression. "AB" matches "xABy" as typed
    // but not "xaby". "[ab]" finds only record C, the one holding it literally, yet as a list it
    // also makes "12ab" a row.
    const Case cases[] = {
        {"O'Brien", {{"People", "ID", "O'Brien"}}},
        {"AB", {{"People", "A", "xABy"}}},
        // Records narrowed to those holding "[ab]"; the rows then take it as a list.
        {"[ab]", {{"People", "A", "12ab"}, {"People", "B", "[ab]"}}},
        {"two", {{"Polys", "Text", "two"}}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        // Each search replaces the grid, and the label follows its row count.
        search(c.text);
        EXPECT_EQ(gridRows(), c.rows) << c.text.toStdString();
        EXPECT_EQ(find_->lblNumFeats->text(), QString::number(c.rows.size()) + " matches found");
    }
    // After "zzz", the last search, the grid has no columns as well as no rows.
    EXPECT_EQ(find_->grdFind->columnCount(), 0);  // no match: no columns
}

TEST_F(FindWindowTest, HistoryKeepsOneEntryPerTextAsTyped) {
    chooseLayer("People");
    search("ab");
    search("ab");
    search("AB");
    // Repeating "ab" leaves one entry, while "AB" differs in case and gets its own; the newest
    // comes first.
    EXPECT_EQ(history(), QStringList({"AB", "ab"}));
}

TEST_F(FindWindowTest, EnterRunsTheSearch) {
    chooseLayer("People");
    find_->cboSearchList->setEditText("Gold");
    // Return in the combo's line edit runs the search and records the text, as the Find click
    // does.
    QTest::keyClick(find_->cboSearchList->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(gridRows(), std::vector<QStringList>({{"People", "B", "Gold"}}));
    EXPECT_EQ(history(), QStringList({"Gold"}));
}

TEST_F(FindWindowTest, TypedTextDifferingInCaseFromHistoryIsSearchedAsTyped) {
    chooseLayer("People");
    search("Gold");
    find_->cboSearchList->lineEdit()->clear();
    // Typing key by key lets any completion from the history act; the check shows "Gold" was not
    // offered.
    QTest::keyClicks(find_->cboSearchList->lineEdit(), "gold");
    EXPECT_EQ(find_->cboSearchList->currentText(), "gold");  // nothing completed it
    QTest::keyClick(find_->cboSearchList->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(history(), QStringList({"gold", "Gold"}));
    EXPECT_EQ(find_->lblNumFeats->text(), "0 matches found");  // rows need the text as typed
}

TEST_F(FindWindowTest, ActionsWithoutAPickedRowDoNothing) {
    chooseLayer("People");
    search("ab");
    const mapcomponent::Rectangle before = map().Extent();
    // No grdFind_Click has picked a row, so these calls leave the pins, the extent and the window
    // unchanged.
    find_->cmdInsertPin_Click();
    find_->cmdZoomTo_Click();
    find_->cmdPanTo_Click();
    EXPECT_EQ(map().trackingLayer().eventCount(), 0);
    EXPECT_EQ(map().Extent(), before);
    EXPECT_TRUE(find_->isVisible());
}

TEST_F(FindWindowTest, PinsGoOnPointsAndPolygonCentresUntilTheNextSearch) {
    chooseLayer("People");
    chooseLayer("Polys");
    search("Gold");
    // Picking row 0 enables the actions and selects exactly one grid row.
    find_->grdFind_Click(0);
    EXPECT_TRUE(find_->cmdInsertPin->isEnabled());
    EXPECT_EQ(find_->grdFind->selectionModel()->selectedRows().size(), 1);
    find_->cmdInsertPin_Click();
    search("two");
    // The search for "two" cleared the pin placed on "Gold".
    EXPECT_EQ(map().trackingLayer().eventCount(), 0);
    find_->grdFind_Click(0);
    find_->cmdInsertPin_Click();
    find_->cmdHighlight_Click();
    // After a pin and a highlight on the polygon's row, the tracking layer holds one event.
    EXPECT_EQ(map().trackingLayer().eventCount(), 1);
}

TEST_F(FindWindowTest, PanAndZoomMoveTheMapAndHideTheWindow) {
    chooseLayer("People");
    chooseLayer("Polys");
    // The extent is fixed first, so the widths below compare against a known start.
    map().setExtent({0, 40, 40, 0});
    const mapcomponent::Rectangle start = map().Extent();
    search("Gold");  // the point (20, 20)
    find_->grdFind_Click(0);
    find_->cmdPanTo_Click();
    EXPECT_FALSE(find_->isVisible());
    // Panning hides the window and sets doneDrawing.
    EXPECT_TRUE(find_->doneDrawing);
    EXPECT_DOUBLE_EQ(map().Extent().center().X, 20);
    EXPECT_DOUBLE_EQ(map().Extent().center().Y, 20);
    // A pan keeps the width and moves only the centre.
    EXPECT_NEAR(map().Extent().width(), start.width(), 1e-9);

    find_->cmdZoomTo_Click();  // a point: ten times closer around it
    EXPECT_NEAR(map().Extent().width(), start.width() / 10, 1e-9);
    EXPECT_NEAR(map().Extent().center().X, 20, 1e-9);

    search("two");  // the square 10..15: its extent plus ten per cent
    find_->grdFind_Click(0);
    find_->cmdZoomTo_Click();
    // The square spans 10 to 15, so 5 wide; plus ten per cent gives 5.5, centred at (10+15)/2 =
    // 12.5.
    EXPECT_NEAR(map().Extent().width(), 5.5, 1e-9);
    EXPECT_NEAR(map().Extent().center().X, 12.5, 1e-9);
    EXPECT_NEAR(map().Extent().center().Y, 12.5, 1e-9);

    // The find button shows the hidden window again with its results.
    window_->toolbarClick("find");
    // The toolbar reuses the hidden window, keeping its grid.
    EXPECT_EQ(window_->findChild<frmFind*>(), find_);
    EXPECT_TRUE(find_->isVisible());
    EXPECT_EQ(gridRows().size(), 1u);
}

TEST_F(FindWindowTest, ClosingDropsTheWindowAndItsPins) {
    chooseLayer("People");
    search("Gold");
    find_->grdFind_Click(0);
    find_->cmdInsertPin_Click();
    EXPECT_EQ(map().trackingLayer().eventCount(), 1);
    // Closing drops the window and its pin; the next toolbar click makes a new, empty window.
    find_->close();
    window_->toolbarClick("find");
    auto* fresh = showFind(*window_);
    EXPECT_NE(fresh, find_);
    EXPECT_EQ(fresh->cboSearchList->count(), 0);
    EXPECT_EQ(map().trackingLayer().eventCount(), 0);
    // Runs the deferred deletion, so only the fresh window is left as a child.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window_->findChildren<frmFind*>().size(), 1);
}

}  // namespace
}  // namespace tractview::dialogs::test
