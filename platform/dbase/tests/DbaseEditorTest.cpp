/*
 * Tests DbaseEditor on copies of the sample dBase table kept in a temporary folder. Edits stay in
 * the editor until commit() writes them, and text goes out in the table's code page. Every refused
 * open, value or commit must leave the file's bytes and its folder exactly as they were.
 * FailingOps makes one step of the commit's write-then-rename fail, so the tests can check that
 * nothing half-written survives.
 */
#include "platform/dbase/DbaseEditor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dbase/DbaseError.h"
#include "platform/dbase/tests/DbfFixture.h"

namespace tractview::dbase {
namespace {

namespace fs = std::filesystem;
using testing::dbfBytes;
using testing::mineralsTable;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// Fails the chosen step of the atomic replace.
class FailingOps : public profile::FileOps {
  public:
    // Write fails with ENOSPC and Rename fails with EXDEV; the other call goes through to FileOps
    // unchanged.
    enum class Step { Write, Rename };
    explicit FailingOps(Step step) : step_(step) {}

    ssize_t write(int fd, const void* data, size_t size) override {
        if (step_ == Step::Write) {
            errno = ENOSPC;
            return -1;
        }
        return FileOps::write(fd, data, size);
    }
    int rename(const char* from, const char* to) override {
        if (step_ == Step::Rename) {
            errno = EXDEV;
            return -1;
        }
        return FileOps::rename(from, to);
    }

  private:
    Step step_;
};

// Each test starts from the sample table written with mode 0640, so both a kept permission and an
// unchanged file can be checked.
class DbaseEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeBytes(file_, original_);
        ::chmod(file_.c_str(), 0640);
    }

    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Checks the table's bytes and also that the folder holds nothing but the table, which catches
    // a temporary file left behind by a failed commit.
    void expectUnchanged() const {
        EXPECT_EQ(readBytes(file_), original_) << "the table on disk changed";
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"minerals.dbf"})
            << "a temporary file was left behind";
    }

    TempFolder folder_;
    fs::path file_ = folder_ / "minerals.dbf";
    std::string original_ = mineralsTable();
};

TEST_F(DbaseEditorTest, CommittedValuesAndDeletionReachTheFile) {
    {
        DbaseEditor editor(file_);
        editor.setValue(0, 0, std::string("Silver"));
        editor.setValue(0, 1, std::string("99"));
        editor.setValue(0, 2, std::string("3.14159"));  // the field keeps 3 decimals
        editor.setValue(1, 4, std::string("1999-12-31"));
        editor.setValue(2, 0, DbaseValue{});
        editor.setValue(2, 3, std::string("T"));
        // Record 1 was also given a date above; deleting it afterwards drops that change along
        // with the record.
        editor.deleteRecord(1);
        EXPECT_EQ(toText(editor.table().readRecord(0)->at(0)), "Silver")
            << "the editor shows its own changes before the commit";
        EXPECT_EQ(readBytes(file_), original_) << "nothing is written before the commit";
        editor.commit();
    }
    DbaseTable table(file_);
    ASSERT_EQ(table.recordCount(), 4) << "deleted records keep their place";
    const auto first = table.readRecord(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(toText(first->at(0)), "Silver");
    EXPECT_EQ(toText(first->at(1)), "99");
    EXPECT_EQ(toText(first->at(2)), "3.142");
    // Record 0 keeps its fixture date, because the only date written went to record 1, which is
    // now deleted.
    EXPECT_EQ(toText(first->at(4)), "2020-01-31");
    // A deleted record reads as nullopt but still counts in recordCount().
    EXPECT_EQ(table.readRecord(1), std::nullopt);
    const auto third = table.readRecord(2);
    ASSERT_TRUE(third);
    EXPECT_TRUE(isNull(third->at(0)));
    // Fields that were not set keep their old values.
    EXPECT_EQ(toText(third->at(1)), "-3");
    EXPECT_EQ(toText(third->at(3)), "T");
    EXPECT_EQ(table.readRecord(3), std::nullopt);

    struct stat status {};
    ASSERT_EQ(::stat(file_.c_str(), &status), 0);
    // Only the permission bits are compared; the commit must carry the 0640 mode over to the file
    // that replaces the table.
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "the table keeps its permissions";
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"minerals.dbf"});
}

TEST_F(DbaseEditorTest, TextIsWrittenInTheTablesCodePage) {
    {
        DbaseEditor editor(file_);
        editor.setValue(0, 0, std::string("Se\xc3\xb1or"));
        editor.commit();
    }
    // With no .cpg file beside the table, the UTF-8 input is stored converted to Latin-1.
    EXPECT_NE(readBytes(file_).find("Se\xf1or"), std::string::npos)
        << "a table without a code page file is Latin-1";

    // A .cpg file naming UTF-8 makes the editor store the UTF-8 bytes unchanged, and the reader
    // hands back the same text.
    writeBytes(folder_ / "minerals.cpg", "UTF-8");
    {
        DbaseEditor editor(file_);
        editor.setValue(0, 0,
                        std::string("\xe2\x82\xac"
                                    "10"));
        editor.commit();
    }
    EXPECT_NE(readBytes(file_).find("\xe2\x82\xac"
                                    "10"),
              std::string::npos);
    EXPECT_EQ(toText(DbaseTable(file_).readRecord(0)->at(0)),
              "\xe2\x82\xac"
              "10");
}

TEST_F(DbaseEditorTest, TextIsWrittenInTheCodePageOfTheLanguageDriverByte) {
    std::string bytes = dbfBytes({{"NAME", 'C', 10}}, {{{"x"}}});
    bytes[29] = '\x64';  // central European DOS, 852
    const fs::path file = folder_ / "polish.dbf";
    writeBytes(file, bytes);
    {
        DbaseEditor editor(file);
        editor.setValue(0, 0,
                        std::string("\xc5\x81\xc3\xb3"
                                    "d\xc5\xba"));  // Łódź
        editor.commit();
    }
    // The stored bytes must be the code page 852 form, the same bytes the reader test decodes for
    // this language driver byte.
    EXPECT_NE(readBytes(file).find("\x9d\xa2"
                                   "d\xab"),
              std::string::npos);
    EXPECT_EQ(toText(DbaseTable(file).readRecord(0)->at(0)),
              "\xc5\x81\xc3\xb3"
              "d\xc5\xba");
}

TEST_F(DbaseEditorTest, UncommittedChangesLeaveTheFileAsItWas) {
    {
        DbaseEditor editor(file_);
        editor.setValue(0, 0, std::string("Silver"));
        editor.deleteRecord(2);
    }
    // The editor went out of scope without a commit, so neither the file nor the folder may
    // change.
    expectUnchanged();
}

TEST_F(DbaseEditorTest, ReadOnlyTableIsRefused) {
    ::chmod(file_.c_str(), 0444);
    // The constructor itself throws when the table cannot be written, before any edit is made.
    EXPECT_THROW(DbaseEditor editor(file_), DbaseError);
    ::chmod(file_.c_str(), 0640);
    expectUnchanged();
}

TEST_F(DbaseEditorTest, TableMadeReadOnlyBeforeTheCommitIsLeftAlone) {
    DbaseEditor editor(file_);
    editor.setValue(0, 0, std::string("Silver"));
    ::chmod(file_.c_str(), 0444);
    // A table made read-only after the editor opened it makes commit() throw.
    EXPECT_THROW(editor.commit(), DbaseError);
    EXPECT_THROW(editor.setValue(0, 0, std::string("Tin")), DbaseError)
        << "the editor is finished after a commit";
    ::chmod(file_.c_str(), 0640);
    expectUnchanged();
}

TEST_F(DbaseEditorTest, FailedWriteLeavesTheFileAsItWas) {
    // Each pass opens a fresh editor on the unchanged table and injects the failure only into
    // commit().
    for (FailingOps::Step step : {FailingOps::Step::Write, FailingOps::Step::Rename}) {
        DbaseEditor editor(file_);
        editor.setValue(0, 0, std::string("Silver"));
        editor.deleteRecord(0);
        FailingOps failing(step);
        // Whether the data write or the final rename fails, the original table must remain and the
        // temporary copy must be gone.
        EXPECT_THROW(editor.commit(failing), DbaseError);
        expectUnchanged();
    }
}

TEST_F(DbaseEditorTest, RefusedValuesAndRecordsLeaveTheCopyUsable) {
    DbaseEditor editor(file_);
    // Each refusal here throws without touching the editor's copy, so the one valid edit that
    // follows still commits.
    EXPECT_THROW(editor.setValue(0, 1, std::string("many")), DbaseError);
    EXPECT_THROW(editor.setValue(0, 0, std::string("much too long")), DbaseError);
    EXPECT_THROW(editor.setValue(0, 9, std::string("x")), DbaseError);
    EXPECT_THROW(editor.setValue(3, 0, std::string("x")), DbaseError) << "record 3 is deleted";
    // The sample table has four records, so index 4 is past its end.
    EXPECT_THROW(editor.setValue(4, 0, std::string("x")), DbaseError);
    EXPECT_THROW(editor.deleteRecord(3), DbaseError);
    EXPECT_THROW(editor.deleteRecord(-1), DbaseError);
    editor.setValue(0, 0, std::string("Tin"));
    editor.commit();

    DbaseTable table(file_);
    const auto first = table.readRecord(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(toText(first->at(0)), "Tin");
    // POP still reads 12, so the refused value "many" left no trace.
    EXPECT_EQ(toText(first->at(1)), "12");
}

// Deleting only marks record 1, so the reread table still has three records and C stays at index
// 2.
TEST_F(DbaseEditorTest, DeletingFromAShapefilesTableKeepsRecordsPairedWithShapes) {
    // The records stay in place, so record n still belongs to shape n.
    const fs::path table = folder_ / "sites.dbf";
    writeBytes(table, dbfBytes({{"SITE", 'C', 4}}, {{{"A"}}, {{"B"}}, {{"C"}}}));
    {
        DbaseEditor editor(table);
        editor.deleteRecord(1);
        editor.commit();
    }
    DbaseTable reread(table);
    ASSERT_EQ(reread.recordCount(), 3);
    EXPECT_EQ(toText(reread.readRecord(0)->at(0)), "A");
    EXPECT_EQ(reread.readRecord(1), std::nullopt);
    EXPECT_EQ(toText(reread.readRecord(2)->at(0)), "C");
}

}  // namespace
}  // namespace tractview::dbase
