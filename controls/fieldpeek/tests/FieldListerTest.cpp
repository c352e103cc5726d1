/*
 * Tests the FieldLister control hosted in a plain QWidget. It covers LoadFields appending to the
 * list and keeping it on failure, the property-change signal, the table label, choosing through
 * Select, Cancel and a double click, and View Table opening the grid window. SetUp writes the
 * minerals table and points the lister at it. Each test then drives the control and checks its
 * list, its SelectedField and the messages recorded.
 */
#include "controls/fieldpeek/FieldLister.h"
#include "controls/fieldpeek/frmDataGrid.h"
#include "controls/fieldpeek/tests/FieldpeekFixture.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace tractview::fieldpeek::test {
namespace {

// The lister in a window of its own, as a host shows it to let a user choose.
class FieldListerTest : public FieldpeekTest {
  protected:
    void SetUp() override {
        FieldpeekTest::SetUp();
        write("minerals.dbf", dbase::testing::mineralsTable());
        // Parented to host_, which deletes it, so lister_ is a plain pointer.
        lister_ = new FieldLister(&host_);
        // The folder is given without a closing backslash.
        lister_->setDataPath(stored(folder()));
        lister_->setDbaseFile("minerals.dbf");
    }

    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (int row = 0; row < lister_->lstFields()->count(); ++row) {
            names.push_back(lister_->lstFields()->item(row)->text().toStdString());
        }
        return names;
    }
    // processEvents lets the show events run, so anything set on showing is in place before the
    // checks.
    void showHost() {
        host_.resize(300, 400);
        host_.show();
        QCoreApplication::processEvents();
    }

    QWidget host_;
    FieldLister* lister_ = nullptr;
};

// LoadFields does not clear the list: a second call appends the same five names again.
TEST_F(FieldListerTest, LoadFieldsAppendsTheFieldsEachTime) {
    lister_->LoadFields();
    const std::vector<std::string> once{"NAME", "POP", "AREA", "OK", "FOUND"};
    EXPECT_EQ(listed(), once);
    lister_->LoadFields();
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(listed(), twice);
    EXPECT_TRUE(messages().empty());
}

// A failed load adds nothing and keeps the five names already listed.
TEST_F(FieldListerTest, LoadFieldsOnAMissingTableKeepsTheListAndSaysWhy) {
    lister_->LoadFields();
    lister_->setDbaseFile("absent.dbf");
    ui_.answerMessage(ui::Answer::Ok);
    lister_->LoadFields();
    EXPECT_EQ(listed().size(), 5u);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.starts_with("Unable to access the table: "));
    EXPECT_EQ(messages()[0].icon, ui::Icon::Critical);
}

TEST_F(FieldListerTest, SettingAPropertyMarksItChanged) {
    QSignalSpy changed(lister_, &FieldLister::PropertyChanged);
    lister_->setDataPath("C:\\data\\");
    lister_->setDbaseFile("states.dbf");
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toString(), "DataPath");
    EXPECT_EQ(changed[1][0].toString(), "DbaseFile");
    EXPECT_EQ(lister_->DataPath(), "C:\\data\\");
    EXPECT_EQ(lister_->DbaseFile(), "states.dbf");
}

// The label is filled when the control is shown. A folder without a closing separator gets a
// backslash before the table name.
TEST_F(FieldListerTest, ShowingTheControlNamesTheTable) {
    lister_->setDataPath("C:\\data");
    showHost();
    EXPECT_EQ(lister_->lblDb()->text(), "C:\\data\\minerals.dbf");
}

// Nothing is chosen until the user acts. Select takes the current row (row 2 is AREA), Cancel
// empties the choice, and a double click on row 4 takes FOUND. Each of the three hides the host.
TEST_F(FieldListerTest, SelectTakesTheChosenFieldAndCancelEmptiesIt) {
    lister_->LoadFields();
    EXPECT_EQ(lister_->SelectedField(), "");

    showHost();
    lister_->lstFields()->setCurrentRow(2);
    QTest::mouseClick(lister_->cmdSelect(), Qt::LeftButton);
    EXPECT_EQ(lister_->SelectedField(), "AREA");
    EXPECT_FALSE(host_.isVisible()) << "Select hides the window holding the control";

    showHost();
    QTest::mouseClick(lister_->cmdCancel(), Qt::LeftButton);
    EXPECT_EQ(lister_->SelectedField(), "");
    EXPECT_FALSE(host_.isVisible());

    showHost();
    QListWidget* list = lister_->lstFields();
    // The item is scrolled into view and its centre checked to lie inside the viewport; otherwise
    // the clicks would land elsewhere.
    list->scrollToItem(list->item(4));
    const QRect row = list->visualItemRect(list->item(4));
    ASSERT_TRUE(list->viewport()->rect().contains(row.center()));
    // A real double click: a click, then the second press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(lister_->SelectedField(), "FOUND");
    EXPECT_FALSE(host_.isVisible());

    // Nothing chosen: Select leaves the field empty.
    showHost();
    list->clearSelection();
    QTest::mouseClick(lister_->cmdSelect(), Qt::LeftButton);
    EXPECT_EQ(lister_->SelectedField(), "");
}

TEST_F(FieldListerTest, ViewTableShowsTheTableInTheGridWindow) {
    int shown = 0;
    // The runner takes the place of showing the dialog, so the loaded window can be inspected
    // without a modal loop. It must be called exactly once.
    lister_->setDialogRunner([&](QDialog& dialog) {
        ++shown;
        auto* grid = dynamic_cast<frmDataGrid*>(&dialog);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->windowTitle(), "minerals.dbf");
        EXPECT_EQ(grid->Data1()->rowCount(), 3) << "the deleted record is not shown";
        EXPECT_EQ(grid->Data1()->columnCount(), 5);
    });
    QTest::mouseClick(lister_->cmdViewTable(), Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(FieldListerTest, ViewTableOnAMissingTableOnlySaysWhy) {
    lister_->setDbaseFile("absent.dbf");
    // For a missing table the runner must never be called. The only message is the load error,
    // "Error:<number> " followed by text that names the table.
    lister_->setDialogRunner([](QDialog&) { ADD_FAILURE() << "the window was shown"; });
    ui_.answerMessage(ui::Answer::Ok);
    QTest::mouseClick(lister_->cmdViewTable(), Qt::LeftButton);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.starts_with("Error:" + std::to_string(kTableErrorNumber) + " "))
        << messages()[0].text;
    EXPECT_NE(messages()[0].text.find("absent.dbf"), std::string::npos);
    EXPECT_EQ(messages()[0].buttons, ui::Buttons::Ok);
}

}  // namespace
}  // namespace tractview::fieldpeek::test
