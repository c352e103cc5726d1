/*
 * Tests the table window over a five-field minerals table written into a temporary folder:
 * loading, the caption, refused sort and filter, refresh, and confirmed edits and deletes that
 * reach the file. Each test opens a fresh window through open(), scripts the message-box answers
 * on ui_ before the action that asks for them, and then checks the recorded messages, the model's
 * rows and the bytes on disk. Two table-driven groups follow. One checks that a change is refused
 * when the file was rewritten after it was read. The other checks that each failed change leaves
 * the file byte for byte as it was, with no temporary file left in the folder.
 */
#include "controls/fieldpeek/frmDataGrid.h"
#include "controls/fieldpeek/tests/FieldpeekFixture.h"
#include "platform/dbase/DbaseTable.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>

namespace tractview::fieldpeek::test {
namespace {

// Fails every write of a file replacement, as a full disc does.
class FullDiscOps : public profile::FileOps {
  public:
    // Only write is overridden: it sets errno to ENOSPC and answers -1 on every call, so a
    // replacement through these ops fails at its first write.
    ssize_t write(int, const void*, size_t) override {
        errno = ENOSPC;
        return -1;
    }
};

// Whether a case edits a cell or deletes a row.
enum class Change { Edit, Delete };

class DataGridTest : public FieldpeekTest {
  protected:
    // Each test starts from the same bytes in minerals.dbf, written after the base set-up has made
    // the folder.
    void SetUp() override {
        FieldpeekTest::SetUp();
        write("minerals.dbf", original_);
    }

    // A grid window over minerals.dbf, loaded.
    std::unique_ptr<frmDataGrid> open(profile::FileOps& ops = profile::FileOps::system()) {
        // The folder goes in stored form with a closing backslash, as the viewer hands it over.
        // Load is checked with EXPECT, so a failed load is reported but the window is still
        // returned.
        auto grid =
            std::make_unique<frmDataGrid>(stored(folder()) + "\\", "minerals.dbf", nullptr, ops);
        EXPECT_TRUE(grid->Load());
        return grid;
    }
    // Reads the cell's display text through the model, as the grid would show it.
    std::string cell(const frmDataGrid& grid, int row, int column) const {
        return grid.Data1()->index(row, column).data().toString().toStdString();
    }
    // The whole file as bytes, so tests can compare it exactly with original_ or with a rewritten
    // image.
    std::string onDisk() const { return readBytes(path("minerals.dbf")); }
    // The file names now in the temporary folder, used to show that a failed replacement left no
    // temporary file.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // The minerals table holds four records, one of them marked deleted, so the grid shows three
    // rows.
    const std::string original_ = dbase::testing::mineralsTable();
};

// Row 1 has an empty NAME and row 2 an accented one, so blank and non-ASCII character fields are
// both read. recordOf maps a row back to its record number.
TEST_F(DataGridTest, LoadShowsTheLiveRecordsUnderTheFieldNames) {
    auto grid = open();
    DataGridModel* data = grid->Data1();
    ASSERT_EQ(data->columnCount(), 5);
    EXPECT_EQ(data->headerData(0, Qt::Horizontal).toString(), "NAME");
    EXPECT_EQ(data->headerData(4, Qt::Horizontal).toString(), "FOUND");
    ASSERT_EQ(data->rowCount(), 3);
    EXPECT_EQ(cell(*grid, 0, 0), "Gold");
    EXPECT_EQ(cell(*grid, 0, 2), "1.5");
    EXPECT_EQ(cell(*grid, 0, 4), "2020-01-31");
    EXPECT_EQ(cell(*grid, 1, 0), "");
    EXPECT_EQ(cell(*grid, 2, 0), "Caf\u00e9");
    EXPECT_EQ(data->recordOf(2), 2);
    EXPECT_TRUE(messages().empty());
}

// 46 'm's plus ".dbf" gives a 50-character name, which becomes the caption, while 51 characters
// gives "SQL Statement". The folder is passed here as a plain path, not in stored form.
TEST_F(DataGridTest, LongRecordSourcesAreCaptionedAsAStatement) {
    for (const size_t length : {50u, 51u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'm') + ".dbf";
        write(name, original_);
        frmDataGrid grid(folder(), name);
        EXPECT_TRUE(grid.Load());
        EXPECT_EQ(grid.windowTitle().toStdString(), length < 51 ? name : "SQL Statement");
    }
}

// One Ok is scripted for each exclamation message, and neither refusal may change the rows or the
// file.
TEST_F(DataGridTest, SortAndFilterAreRefusedForATable) {
    auto grid = open();
    ui_.answerMessage(ui::Answer::Ok).answerMessage(ui::Answer::Ok);
    QTest::mouseClick(grid->cmdSort(), Qt::LeftButton);
    QTest::mouseClick(grid->cmdFilter(), Qt::LeftButton);
    EXPECT_EQ(messages(),
              (std::vector<ui::MessageBoxRequest>{
                  message("You Cannot Sort a Table Recordset!", ui::Icon::Exclamation),
                  message("You Cannot Filter a Table Recordset!", ui::Icon::Exclamation)}));
    EXPECT_EQ(grid->Data1()->rowCount(), 3);
    EXPECT_EQ(onDisk(), original_);
}

// The rewrite has one field and one record, so the refresh must show just "Tin". After the file is
// removed, the failed refresh shows an "Error:<number> " message and keeps that single row.
TEST_F(DataGridTest, RefreshReadsTheTableAgainAndKeepsTheRowsWhenItCannot) {
    auto grid = open();
    write("minerals.dbf", dbfBytes({{"NAME", 'C', 10}}, {{{"Tin"}}}));
    QTest::mouseClick(grid->cmdRefresh(), Qt::LeftButton);
    ASSERT_EQ(grid->Data1()->rowCount(), 1);
    EXPECT_EQ(cell(*grid, 0, 0), "Tin");

    std::filesystem::remove(path("minerals.dbf"));
    ui_.answerMessage(ui::Answer::Ok);
    QTest::mouseClick(grid->cmdRefresh(), Qt::LeftButton);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.starts_with("Error:" + std::to_string(kTableErrorNumber) + " "))
        << messages()[0].text;
    EXPECT_EQ(messages()[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(grid->Data1()->rowCount(), 1);
}

// Reading the table back checks that POP of record 2 now holds the number 41 and that NAME of the
// same record is untouched.
TEST_F(DataGridTest, ConfirmedEditIsWrittenAndShown) {
    auto grid = open();
    ui_.answerMessage(ui::Answer::Yes);
    EXPECT_TRUE(grid->Data1()->setData(grid->Data1()->index(2, 1), "41"));
    EXPECT_EQ(messages(), (std::vector<ui::MessageBoxRequest>{
                              message("Commit changes?", ui::Icon::Question, ui::Buttons::YesNo)}));
    EXPECT_EQ(cell(*grid, 2, 1), "41");
    const dbase::DbaseTable table(path("minerals.dbf"));
    EXPECT_EQ(table.readRecord(2)->at(1), dbase::DbaseValue(std::int64_t{41}));
    EXPECT_EQ(table.readRecord(2)->at(0), dbase::DbaseValue(std::string("Caf\u00e9")));
}

// The window is shown so the Delete key press reaches the grid. The record is marked deleted, not
// removed: the count stays 4, readRecord(1) is empty, and row 1 now maps to record 2.
TEST_F(DataGridTest, ConfirmedDeleteMarksTheRecordAndDropsTheRow) {
    auto grid = open();
    grid->show();
    grid->grdDataGrid()->setCurrentIndex(grid->Data1()->index(1, 0));
    ui_.answerMessage(ui::Answer::Yes);
    QTest::keyClick(grid->grdDataGrid(), Qt::Key_Delete);
    EXPECT_EQ(messages(), (std::vector<ui::MessageBoxRequest>{message(
                              "Delete Current Row?", ui::Icon::Question, ui::Buttons::YesNo)}));
    ASSERT_EQ(grid->Data1()->rowCount(), 2);
    EXPECT_EQ(grid->Data1()->recordOf(1), 2);
    const dbase::DbaseTable table(path("minerals.dbf"));
    EXPECT_EQ(table.recordCount(), 4) << "the record keeps its place";
    EXPECT_FALSE(table.readRecord(1).has_value());
}

// Setting the value already shown answers false, asks no question and leaves the file alone.
TEST_F(DataGridTest, AnUnchangedEditAsksNothing) {
    auto grid = open();
    EXPECT_FALSE(grid->Data1()->setData(grid->Data1()->index(0, 0), "Gold"));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(onDisk(), original_);
}

// A table rewritten after the grid read it no longer holds the record a row shows at
// that row's record number: the change is refused, not made to another record.
TEST_F(DataGridTest, AChangeToATableRewrittenSinceItWasReadIsRefused) {
    // The same five fields as the minerals table, used to build rewritten files that no longer
    // match the grid's rows.
    const std::vector<FixtureField> fields = {{"NAME", 'C', 10},
                                              {"POP", 'N', 8},
                                              {"AREA", 'N', 10, 3},
                                              {"OK", 'L', 1},
                                              {"FOUND", 'D', 8}};
    const FixtureRecord tin = {{"Tin", "7", "0.500", "T", "20100101"}};
    const FixtureRecord gold = {{"Gold", "12", "1.500", "T", "20200131"}};
    struct Case {
        const char* what;
        std::string rewritten;
    };
    // In each rewrite, record 0 no longer matches row 0: another record comes first, the record is
    // deleted, no records are left, or the first field is renamed.
    const Case cases[] = {
        {"another record first", dbfBytes(fields, {tin, gold})},
        {"the record deleted", dbfBytes(fields, {{gold.values, true}})},
        {"no records left", dbfBytes(fields, {})},
        {"the fields renamed",
         dbfBytes({{"MINERAL", 'C', 10}, fields[1], fields[2], fields[3], fields[4]}, {gold})},
    };
    for (const Case& c : cases) {
        for (const Change change : {Change::Edit, Change::Delete}) {
            SCOPED_TRACE(std::string(c.what) + (change == Change::Edit ? ", edit" : ", delete"));
            write("minerals.dbf", original_);
            auto grid = open();
            // The rewrite happens after open(), so the grid still holds rows read from the
            // original bytes.
            write("minerals.dbf", c.rewritten);
            const std::size_t asked = messages().size();
            // Yes answers the question and Ok the refusal that follows. The file must stay equal
            // to the rewrite and the grid must keep its three rows.
            ui_.answerMessage(ui::Answer::Yes);
            ui_.answerMessage(ui::Answer::Ok);
            if (change == Change::Edit) {
                EXPECT_FALSE(grid->Data1()->setData(grid->Data1()->index(0, 1), "13"));
            } else {
                EXPECT_FALSE(grid->Data1()->deleteRow(0));
            }
            EXPECT_EQ(onDisk(), c.rewritten) << "the table on disk changed";
            EXPECT_EQ(grid->Data1()->rowCount(), 3);
            const auto shown = messages();
            ASSERT_EQ(shown.size(), asked + 2) << "the question, then the refusal";
            EXPECT_NE(shown.back().text.find("has changed since it was read"), std::string::npos)
                << shown.back().text;
        }
    }
}

// Every way a change can fail to happen leaves the file byte for byte as it was.
enum class Obstacle { RefusedConfirmation, ReadOnlyFile, FullDisc, ValueDoesNotFit };

// One case: a change and the obstacle that stops it.
struct UnchangedCase {
    const char* what;
    Change change;
    Obstacle obstacle;
};

class UnchangedFileTest : public DataGridTest,
                          public ::testing::WithParamInterface<UnchangedCase> {};

TEST_P(UnchangedFileTest, FileAndRowStayAsTheyWere) {
    const UnchangedCase& c = GetParam();
    FullDiscOps fullDisc;
    // The cast gives both branches of the conditional the base type, because FullDiscOps and the
    // reference from system() differ in type.
    auto grid = open(c.obstacle == Obstacle::FullDisc ? static_cast<profile::FileOps&>(fullDisc)
                                                      : profile::FileOps::system());
    if (c.obstacle == Obstacle::ReadOnlyFile) {
        // Mode 0444 is set after the load, so reading has already worked and only the write is
        // refused.
        ASSERT_EQ(::chmod(path("minerals.dbf").c_str(), 0444), 0);
    }
    // A No stops the change before any write, so only the question is recorded. Every other
    // obstacle expects a second, error message, which is answered Ok.
    const bool refused = c.obstacle == Obstacle::RefusedConfirmation;
    ui_.answerMessage(refused ? ui::Answer::No : ui::Answer::Yes);
    if (!refused) {
        ui_.answerMessage(ui::Answer::Ok);  // the error that follows
    }

    const char* question = nullptr;
    if (c.change == Change::Edit) {
        question = "Commit changes?";
        // "twelve" cannot go into the numeric POP field; that is the value that does not fit.
        const char* value = c.obstacle == Obstacle::ValueDoesNotFit ? "twelve" : "13";
        EXPECT_FALSE(grid->Data1()->setData(grid->Data1()->index(0, 1), value));
    } else {
        question = "Delete Current Row?";
        // DeleteCurrentRow works on the grid's current index, so row 0 is made current first.
        grid->grdDataGrid()->setCurrentIndex(grid->Data1()->index(0, 0));
        grid->DeleteCurrentRow();
    }

    EXPECT_EQ(onDisk(), original_) << "the table on disk changed";
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"minerals.dbf"})
        << "a temporary file was left behind";
    EXPECT_EQ(grid->Data1()->rowCount(), 3);
    EXPECT_EQ(cell(*grid, 0, 1), "12");

    const auto shown = messages();
    ASSERT_EQ(shown.size(), refused ? 1u : 2u);
    EXPECT_EQ(shown[0], message(question, ui::Icon::Question, ui::Buttons::YesNo));
    if (!refused) {
        EXPECT_TRUE(shown[1].text.starts_with("Error:" + std::to_string(kTableErrorNumber) + " "))
            << shown[1].text;
        EXPECT_EQ(shown[1].buttons, ui::Buttons::Ok);
    }
}

// There is no ValueDoesNotFit case for delete because a delete carries no value. Each test is
// named by its `what`.
INSTANTIATE_TEST_SUITE_P(
    Obstacles, UnchangedFileTest,
    ::testing::Values(UnchangedCase{"EditRefused", Change::Edit, Obstacle::RefusedConfirmation},
                      UnchangedCase{"EditOnReadOnlyFile", Change::Edit, Obstacle::ReadOnlyFile},
                      UnchangedCase{"EditOnFullDisc", Change::Edit, Obstacle::FullDisc},
                      UnchangedCase{"EditNotANumber", Change::Edit, Obstacle::ValueDoesNotFit},
                      UnchangedCase{"DeleteRefused", Change::Delete, Obstacle::RefusedConfirmation},
                      UnchangedCase{"DeleteOnReadOnlyFile", Change::Delete, Obstacle::ReadOnlyFile},
                      UnchangedCase{"DeleteOnFullDisc", Change::Delete, Obstacle::FullDisc}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tractview::fieldpeek::test
