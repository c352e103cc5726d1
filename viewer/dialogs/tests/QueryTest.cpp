// The query window: opening and the table link, the step table of enabled controls, the
// expression tokens, New Set / From Set, and the link's removal on every way of closing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <functional>

#include "platform/projectdb/Database.h"
#include "viewer/dialogs/Dialogs.h"
#include "viewer/dialogs/QueryDialogs.h"
#include "viewer/dialogs/frmQuery.h"
#include "viewer/dialogs/tests/QueryFixture.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::dialogs::test {
namespace {

class QueryDialogTest : public QueryWindowTest {
  protected:
    // Each test starts on the small project with the dialogs attached; no query window is open.
    void SetUp() override {
        QueryWindowTest::SetUp();
        window_ = loadSmallProject();
        attachDialogs(*window_);
    }

    // A query window opened on a layer (not through the toolbar).
    frmQuery* open(const std::string& layer) {
        // Deleted on close, so the closing tests can count the windows left. activeLayer is set
        // before load, and load then strips any "*" mark from it.
        auto* query = new frmQuery(*window_);
        query->setAttribute(Qt::WA_DeleteOnClose);
        query->activeLayer = layer;
        query->load();
        query->show();
        return query;
    }

    void pickAttribute(frmQuery& q, const QString& name) {
        // Double-clicks the row of the first exact match; the [0] needs the name to be listed.
        q.lstAttribs_DblClick(
            q.lstAttribs->row(q.lstAttribs->findItems(name, Qt::MatchExactly)[0]));
    }
    void pickValue(frmQuery& q, const QString& value) {
        // Clicks the row of the first exact match in the values list; the value must be listed.
        q.dblValues_Click(q.dblValues->row(q.dblValues->findItems(value, Qt::MatchExactly)[0]));
    }
    // attribute, operator (index of "=", ">", "<", ">=", "<=", "<>"), value.
    void addTerm(frmQuery& q, const QString& attribute, int op, const QString& value) {
        // Builds one term in the order the steps allow: field, operator, value.
        pickAttribute(q, attribute);
        q.cmdOperator_Click(op);
        pickValue(q, value);
    }
    static QStringList items(const QListWidget& list) {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i) {
            texts << list.item(i)->text();
        }
        return texts;
    }

    std::unique_ptr<core::frmMain> window_;
};

TEST_F(QueryDialogTest, WithoutActiveLayerTheWindowClosesAtOnce) {
    ui_.answerMessage(ui::Answer::Ok);
    // With no active layer, showQuery reports the error and returns nullptr without linking the
    // table.
    EXPECT_EQ(showQuery(*window_), nullptr);
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0].text, "ActiveLayer property not set");
    EXPECT_EQ(ui_.messages()[0].icon, ui::Icon::Critical);
    EXPECT_FALSE(tableReadable(*window_, "people"));
}

TEST_F(QueryDialogTest, OpeningNamesTheLayerListsItsFieldsAndLinksItsTable) {
    window_->ActivateLayer("People");
    window_->toolbarClick("query");
    auto* query = window_->findChild<frmQuery*>();
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->isVisible());
    EXPECT_EQ(query->windowTitle(), "Query People");
    EXPECT_EQ(items(*query->lstAttribs), QStringList({"ID", "A", "B", "N"}));
    // Opening links the layer's table into the project database.
    EXPECT_TRUE(tableReadable(*window_, "people"));
    EXPECT_EQ(query->lstAttribs->toolTip(), "Fields in active layer");
    EXPECT_EQ(query->lblExpression->toolTip(), "Expression");
    EXPECT_EQ(query->cmdNewSet->toolTip(), "Creates a new set of selected features");

    // The scale-range mark shows in the caption only.
    auto* marked = open("People*");
    EXPECT_EQ(marked->windowTitle(), "Query People*");
    EXPECT_EQ(marked->activeLayer, "People");
}

// A layer drawn only within a scale range keeps its mark in the caption, whether the
// window opens on it or it becomes active while the window is open.
TEST_F(QueryDialogTest, CaptionKeepsTheScaleRangeMark) {
    // A scale factor makes People scale-ranged, so it is activated under the name "People*".
    window_->Themes.find("People")->MinScaleFactor = 0.01f;
    window_->ActivateLayer("People*");
    auto* query = showQuery(*window_);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->windowTitle(), "Query People*");
    EXPECT_EQ(query->activeLayer, "People");

    window_->ActivateLayer("Polys");
    EXPECT_EQ(query->windowTitle(), "Query Polys");
    window_->Themes.find("Lines")->MaxScaleFactor = 0.5f;
    window_->ActivateLayer("Lines*");
    EXPECT_EQ(query->windowTitle(), "Query Lines*");
}

TEST_F(QueryDialogTest, StepsEnableOnlyTheNextClicks) {
    frmQuery& q = *open("People");
    struct State {
        bool attributes;
        std::array<bool, 6> operators;
        bool logic;
        bool values;
        bool sets;
        bool clear;
    };
    auto expectState = [&](const State& s, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(q.lstAttribs->isEnabled(), s.attributes);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(q.cmdOperator[i]->isEnabled(), s.operators[i]) << "operator " << i;
        }
        EXPECT_EQ(q.cmdLogicConn[0]->isEnabled(), s.logic);
        EXPECT_EQ(q.cmdLogicConn[1]->isEnabled(), s.logic);
        EXPECT_EQ(q.dblValues->isEnabled(), s.values);
        EXPECT_EQ(q.cmdNewSet->isEnabled(), s.sets);
        EXPECT_EQ(q.cmdFromSet->isEnabled(), s.sets);
        EXPECT_EQ(q.cmdClear->isEnabled(), s.clear);
    };
    // Text fields allow only "=" and "<>", indexes 0 and 5; number fields allow all six.
    constexpr std::array<bool, 6> none{}, all{true, true, true, true, true, true},
        textOnly{true, false, false, false, false, true};
    expectState({true, none, false, false, false, false}, "opened");
    pickAttribute(q, "B");
    expectState({false, textOnly, false, false, false, true}, "text attribute");
    q.cmdOperator_Click(0);
    expectState({false, none, false, true, false, true}, "operator");
    pickValue(q, "and ab");
    // Only a finished term enables the connectors and the two set buttons.
    expectState({false, none, true, false, true, true}, "value");
    q.cmdLogicConn_Click(0);
    expectState({true, none, false, false, false, true}, "connector");
    pickAttribute(q, "N");
    // After a connector, picking the number field N enables every operator.
    expectState({false, all, false, false, false, true}, "number attribute");
    q.cmdClear_Click();
    // Clear returns to the opening state and empties the expression.
    expectState({true, none, false, false, false, false}, "cleared");
    EXPECT_EQ(q.expression(), "");
}

TEST_F(QueryDialogTest, DistinctValuesComeOrderedFromTheLinkedTable) {
    frmQuery& q = *open("People");
    pickAttribute(q, "N");
    // N holds 1, 5, 7 and 5, so the repeated 5 appears once.
    EXPECT_EQ(items(*q.dblValues), QStringList({"1", "5", "7"}));
    q.cmdClear_Click();
    pickAttribute(q, "B");
    // Character order puts capital "G" before "[" and "[" before lowercase letters.
    EXPECT_EQ(items(*q.dblValues), QStringList({"Gold", "[ab]", "and ab", "xaby"}));
}

TEST_F(QueryDialogTest, NewSetSelectsAndClosesAndAsksForTheTable) {
    QSignalSpy requests(window_.get(), &core::frmMain::actionRequested);
    frmQuery& q = *open("People");
    addTerm(q, "B", 0, "and ab");
    q.cmdLogicConn_Click(0);
    addTerm(q, "N", 3, "5");
    // Field names go in double quotes, text in single quotes and numbers bare.
    EXPECT_EQ(q.expression(), "\"B\" = 'and ab' And \"N\" >= 5");
    q.cmdNewSet_Click();
    // Only record 1 has B "and ab" with N >= 5.
    EXPECT_EQ(selected(*window_, "People"), std::vector<std::uint32_t>({1}));
    EXPECT_FALSE(q.isVisible());
    EXPECT_FALSE(tableReadable(*window_, "people"));
    ASSERT_EQ(requests.count(), 1);
    // One actionRequested signal, with "table" as its first argument.
    EXPECT_EQ(requests[0][0].toString(), "table");
}

TEST_F(QueryDialogTest, ValuesWithQuotesSelectExactlyTheirRecords) {
    frmQuery& q = *open("People");
    addTerm(q, "ID", 0, "A");
    q.cmdLogicConn_Click(1);
    addTerm(q, "ID", 0, "O'Brien");
    // The quote in O'Brien is doubled; records 0 and 2 hold the two IDs.
    EXPECT_EQ(q.expression(), "\"ID\" = 'A' Or \"ID\" = 'O''Brien'");
    q.cmdNewSet_Click();
    EXPECT_EQ(selected(*window_, "People"), std::vector<std::uint32_t>({0, 2}));
}

TEST_F(QueryDialogTest, NoMatchKeepsTheSelectionAndStillCloses) {
    // Selects record 2, the one with N 7, before the query.
    window_->Themes.item("People")->curRecs =
        window_->MapArea()->Layers().item("People")->asFeatureLayer()->SearchExpression("N = 7");
    QSignalSpy requests(window_.get(), &core::frmMain::actionRequested);
    frmQuery& q = *open("People");
    addTerm(q, "ID", 0, "A");
    q.cmdLogicConn_Click(0);
    // ID A is record 0, whose N is 1, so "N > 5" matches nothing.
    addTerm(q, "N", 1, "5");
    ui_.answerMessage(ui::Answer::Ok);
    q.cmdNewSet_Click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>({"No features match criteria"}));
    EXPECT_EQ(selected(*window_, "People"), std::vector<std::uint32_t>({2}));
    EXPECT_FALSE(q.isVisible());
    EXPECT_FALSE(tableReadable(*window_, "people"));
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(QueryDialogTest, FromSetSearchesWithinTheSelection) {
    // Without a selection it is a new set.
    frmQuery& first = *open("People");
    addTerm(first, "N", 0, "5");
    // Without a selection this acts as a new set: N = 5 gives records 1 and 3.
    first.cmdFromSet_Click();
    EXPECT_EQ(selected(*window_, "People"), std::vector<std::uint32_t>({1, 3}));
    // Points: features meeting the selected ones.
    frmQuery& second = *open("People");
    // Within the selection {1, 3}, ID "<>" B leaves only record 3.
    addTerm(second, "ID", 5, "B");
    second.cmdFromSet_Click();
    EXPECT_EQ(selected(*window_, "People"), std::vector<std::uint32_t>({3}));
    // Polygons: centroids inside the selected polygons, so a neighbour touching a corner
    // of the selection stays out.
    frmQuery& third = *open("Polys");
    addTerm(third, "VAL", 0, "20");
    third.cmdNewSet_Click();
    frmQuery& fourth = *open("Polys");
    addTerm(fourth, "VAL", 3, "10");
    fourth.cmdFromSet_Click();
    EXPECT_EQ(selected(*window_, "Polys"), std::vector<std::uint32_t>({1}));
}

TEST_F(QueryDialogTest, EveryWayOfClosingRemovesTheLink) {
    // The four ways to close; each must hide the window and unlink the table.
    const std::pair<const char*, std::function<void(frmQuery&)>> ways[] = {
        {"window button", [](frmQuery& q) { q.close(); }},
        {"escape", [](frmQuery& q) { q.reject(); }},
        {"new set", [](frmQuery& q) { q.cmdNewSet_Click(); }},
        {"from set", [](frmQuery& q) { q.cmdFromSet_Click(); }},
    };
    for (const auto& [name, closeIt] : ways) {
        SCOPED_TRACE(name);
        frmQuery& q = *open("People");
        EXPECT_TRUE(tableReadable(*window_, "people"));
        addTerm(q, "N", 0, "7");
        closeIt(q);
        EXPECT_FALSE(q.isVisible());
        EXPECT_FALSE(tableReadable(*window_, "people"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(window_->findChildren<frmQuery*>().isEmpty());
}

TEST_F(QueryDialogTest, ALinkFailureIsReportedAndTheWindowStays) {
    // The theme's database path names a folder that does not exist, so the link fails.
    window_->Themes.item("People")->Database = dir() + "/missing";
    ui_.answerMessage(ui::Answer::Ok);
    frmQuery& q = *open("People");
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>({"Attach of people to the Access db failed"}));
    EXPECT_TRUE(q.isVisible());
    pickAttribute(q, "N");
    // Without the link there are no values, but the attribute still enters the expression.
    EXPECT_EQ(q.dblValues->count(), 0);
    EXPECT_EQ(q.expression(), "\"N\"");
}

TEST_F(QueryDialogTest, ALinkHeldByAnotherWindowOutlivesTheQuery) {
    // The table is linked before the query opens, so the query's close leaves it readable.
    window_->ProjectDb()->linkTable("people", "DBase IV; DATABASE=" + dir() + "/data;", "people");
    frmQuery& q = *open("People");
    pickAttribute(q, "N");
    // The query reads N's three distinct values through the existing link.
    EXPECT_EQ(q.dblValues->count(), 3);
    q.close();
    EXPECT_TRUE(tableReadable(*window_, "people"));
}

TEST_F(QueryDialogTest, TheOpenWindowFollowsTheActiveLayer) {
    window_->ActivateLayer("People");
    frmQuery* q = showQuery(*window_);
    ASSERT_NE(q, nullptr);
    pickAttribute(*q, "N");
    // Activating the same layer again keeps the expression.
    window_->ActivateLayer("People");  // the same layer again keeps the expression
    EXPECT_EQ(q->expression(), "\"N\"");
    window_->ActivateLayer("Polys");
    EXPECT_EQ(q->windowTitle(), "Query Polys");
    EXPECT_EQ(items(*q->lstAttribs), QStringList({"VAL", "Text"}));
    EXPECT_EQ(q->expression(), "");
    // Switching the layer moves the link from people to polys and clears the expression.
    EXPECT_FALSE(tableReadable(*window_, "people"));
    EXPECT_TRUE(tableReadable(*window_, "polys"));
    q->close();
    EXPECT_FALSE(tableReadable(*window_, "polys"));
}

}  // namespace
}  // namespace tractview::dialogs::test
