// Record sets over ODBC tables on both drivers: queries, moves, column reads,
// key values and key searches.
#include <gtest/gtest.h>

#include "plugins/linktab/SqlRecordSet.h"
#include "plugins/linktab/tests/LinkTabFixture.h"

using namespace linktab_test;

namespace {

// Each test starts with parcels open through the factory; when the base SetUp skips or fails, the
// table is not opened.
class SqlRecordSetTest : public LinkTabTest {
  protected:
    void SetUp() override {
        LinkTabTest::SetUp();
        // The base SetUp may skip, or fail through an ASSERT that only returns from it, so both
        // cases are checked here.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_table = Open("parcels");
        ASSERT_TRUE(m_table);
    }

    std::unique_ptr<ERecordSet> Query(const std::string& where,
                                      std::vector<std::string> columns = {}) {
        // An empty column list becomes null, which asks for all columns.
        return m_table->CreateRecordSet(where, columns.empty() ? nullptr : &columns);
    }

    // The names of the records from the current one to the end.
    static std::vector<std::string> RemainingNames(ERecordSet& rows) {
        std::vector<std::string> names;
        if (rows.IsEOF())
            return names;
        do {
            names.push_back(rows.GetFieldValue("name").GetString());
        } while (rows.MoveNext() && names.size() <= kParcelCount);
        return names;
    }

    static std::string CurrentName(ERecordSet& rows) {
        return rows.GetFieldValue("name").GetString();
    }

    std::unique_ptr<SqlTable> m_table;
};
LINKTAB_ON_BOTH_DRIVERS(SqlRecordSetTest);

TEST_P(SqlRecordSetTest, WhereClauseSelectsAndStarSelectsAll) {
    struct Case {
        const char* where;
        std::size_t count;
    };
    // An empty clause and "*" both select every row; "lots > 2" keeps lots 3 to 6, that is C, D,
    // O'Brien and LONG, which makes 4.
    for (const Case& c : {Case{"", kParcelCount}, Case{"*", kParcelCount}, Case{"lots > 2", 4},
                          Case{"lots > 100", 0}}) {
        std::unique_ptr<ERecordSet> rows = Query(c.where);
        ASSERT_TRUE(rows->IsOpen()) << c.where;
        EXPECT_EQ(RemainingNames(*rows).size(), c.count) << c.where;
        EXPECT_TRUE(rows->IsEOF()) << c.where;
        EXPECT_FALSE(rows->MoveNext()) << c.where;
    }
    // Query returns the base class, so the pointer is cast and handed to owner, which frees it.
    auto* rows = static_cast<SqlRecordSet*>(Query("lots > 2", {"name", "area"}).release());
    std::unique_ptr<ERecordSet> owner(rows);
    EXPECT_EQ(rows->GetStatementText(), "SELECT \"name\", \"area\" FROM \"parcels\" WHERE lots > 2")
        << "names in the identifier quote, the clause as given";
}

TEST_P(SqlRecordSetTest, FailedQueryGivesAClosedSet) {
    // An unknown column and a syntax error both fail when the statement runs.
    for (const char* where : {"no_such_column = 1", "lots >"}) {
        std::unique_ptr<ERecordSet> rows = Query(where);
        ASSERT_TRUE(rows) << where;
        EXPECT_FALSE(rows->IsOpen()) << where;
        EXPECT_TRUE(rows->IsEOF()) << where;
        EXPECT_FALSE(rows->MoveFirst()) << where;
        EXPECT_FALSE(rows->MoveNext()) << where;
        EXPECT_TRUE(rows->GetFieldValue("name").IsNull()) << where;
        // HasErr stays false: the failure shows only as a closed set.
        EXPECT_FALSE(rows->HasErr()) << where;
    }
    std::unique_ptr<ERecordSet> rows = Query("", {"name", "no_such_column"});
    EXPECT_FALSE(rows->IsOpen());
}

TEST_P(SqlRecordSetTest, MoveFirstRerunsOnlyAfterAMove) {
    std::unique_ptr<ERecordSet> rows = Query("");
    ASSERT_TRUE(rows->IsOpen());
    // A new set already stands on its first record and reports BOF.
    EXPECT_TRUE(rows->IsBOF());
    std::string first = CurrentName(*rows);
    // MoveFirst at the start answers true without fetching, so the next MoveNext gives the second
    // record.
    ASSERT_TRUE(rows->MoveFirst());
    ASSERT_TRUE(rows->MoveNext());
    std::string second = CurrentName(*rows);
    EXPECT_NE(second, first) << "MoveFirst at the first record fetched nothing";
    EXPECT_FALSE(rows->IsBOF());
    ASSERT_TRUE(rows->MoveNext());
    // After a move, MoveFirst runs the query again, which brings back the first record and BOF.
    ASSERT_TRUE(rows->MoveFirst());
    EXPECT_TRUE(rows->IsBOF());
    EXPECT_EQ(CurrentName(*rows), first);
    ASSERT_TRUE(rows->MoveNext());
    EXPECT_EQ(CurrentName(*rows), second);
    // The test expects no position number from this set.
    EXPECT_EQ(rows->GetPosition(), -1);
}

TEST_P(SqlRecordSetTest, ResetLeavesThePositionAtTheFirstRecordUnfetched) {
    std::unique_ptr<ERecordSet> rows = Query("");
    std::string first = CurrentName(*rows);
    ASSERT_TRUE(rows->MoveNext());
    ASSERT_TRUE(rows->Reset());
    EXPECT_TRUE(rows->IsBOF());
    EXPECT_FALSE(rows->IsEOF());
    EXPECT_TRUE(rows->MoveFirst()) << "answers without fetching";
    ASSERT_TRUE(rows->MoveNext());
    EXPECT_EQ(CurrentName(*rows), first) << "the first fetch after the reset";
}

TEST_P(SqlRecordSetTest, MoveStepsForwardOnly) {
    std::unique_ptr<ERecordSet> rows = Query("");
    // A negative step is refused and zero is accepted; from the first record, kParcelCount - 1 = 5
    // steps reach the sixth, so the next step meets EOF and returns false.
    EXPECT_FALSE(rows->Move(-1));
    EXPECT_TRUE(rows->Move(0));
    EXPECT_TRUE(rows->Move(kParcelCount - 1));
    EXPECT_FALSE(rows->IsEOF());
    EXPECT_FALSE(rows->Move(1));
    EXPECT_TRUE(rows->IsEOF());
    EXPECT_FALSE(rows->MovePrevious());
    EXPECT_FALSE(rows->CanMoveTo());
    EXPECT_FALSE(rows->MoveTo(0));
}

TEST_P(SqlRecordSetTest, CapabilitiesAndRefusedEditing) {
    std::unique_ptr<ERecordSet> rows = Query("");
    // The set answers that it can update, yet every editing call the test makes returns false.
    EXPECT_TRUE(rows->CanUpdate());
    EXPECT_TRUE(rows->CapabilityQuery1());
    EXPECT_TRUE(rows->CapabilityQuery2());
    // This answer follows whether a statement is open: false before Close, true after it.
    EXPECT_FALSE(rows->CapabilityQuery3()) << "a statement is open";
    EXPECT_FALSE(rows->CapabilityQuery4());
    EXPECT_EQ(rows->GetTable(), m_table.get());
    EXPECT_FALSE(rows->EditRecord());
    EXPECT_FALSE(rows->AddNewRecord());
    EXPECT_FALSE(rows->GetShape());
    rows->Close();
    EXPECT_TRUE(rows->CapabilityQuery3());
    EXPECT_FALSE(rows->IsOpen());
    // Open after Close runs the same query again from the start.
    ASSERT_TRUE(rows->Open());
    EXPECT_EQ(RemainingNames(*rows).size(), kParcelCount);
}

TEST_P(SqlRecordSetTest, ColumnsBindWithoutRegardToCase) {
    // The names are given in other letter cases; indexes follow the order of the list, so NAME is
    // 0, Area 1 and LOTS 2.
    std::unique_ptr<ERecordSet> rows = Query("name = 'D'", {"NAME", "Area", "LOTS"});
    ASSERT_TRUE(rows->IsOpen());
    EXPECT_EQ(rows->GetFieldIndex("area"), 1);
    EXPECT_EQ(rows->GetFieldIndex("note"), -1);
    EXPECT_EQ(rows->GetFieldValue("area").GetReal(), 1234567.89);
    EXPECT_EQ(rows->GetFieldValue("Lots"), EDBValue::Integer(4));
    EXPECT_TRUE(rows->GetFieldValue("note").IsNull()) << "not selected";
    double real = 7.0;
    // Index 2 is lots = 4, read as the real 4.0; index 3 lies past the list, so the call gives
    // false and sets the output to 0.0, and a negative index likewise gives false and empty text.
    EXPECT_TRUE(rows->QueryRealAt(2, real));
    EXPECT_EQ(real, 4.0);
    EXPECT_FALSE(rows->QueryRealAt(3, real));
    EXPECT_EQ(real, 0.0);
    std::string text = "old";
    EXPECT_TRUE(rows->QueryStringAt(0, text));
    EXPECT_EQ(text, "D");
    EXPECT_FALSE(rows->QueryStringAt(-1, text));
    EXPECT_EQ(text, "");
}

TEST_P(SqlRecordSetTest, ColumnsReadInAnyOrderAndAgain) {
    std::unique_ptr<ERecordSet> rows = Query("name = 'O''Brien'", {"name", "area", "note"});
    // Steps back to earlier columns and reads the same one twice; each read must still give the
    // record's value.
    for (const char* column : {"note", "area", "name", "area", "area", "note", "name", "name"}) {
        EDBValue value;
        ASSERT_TRUE(rows->QueryFieldValue(column, value)) << column;
        EDBValue expected = std::string(column) == "name"   ? EDBValue::String("O'Brien")
                            : std::string(column) == "note" ? EDBValue::String("quote")
                                                            : EDBValue::Real(50.5);
        EXPECT_EQ(value.GetString(), expected.GetString()) << column;
    }
}

// A binary column ends the columns each fetch fills at once; it and those after it
// are read one by one, and still in any order and again.
TEST_P(SqlRecordSetTest, ColumnsFromABinaryOneOnReadInAnyOrderAndAgain) {
    std::unique_ptr<SqlTable> blobs = Open("blobs");
    const std::vector<std::string> columns = {"data", "id"};
    // The binary column is listed first, so id comes after it in the select list.
    std::unique_ptr<ERecordSet> rows = blobs->CreateRecordSet("id = 1", &columns);
    ASSERT_TRUE(rows && !rows->IsEOF());
    // id is read before data, although it follows data in the list.
    for (const std::string column : {"id", "data", "data", "id", "id"}) {
        EDBValue value;
        ASSERT_TRUE(rows->QueryFieldValue(column, value)) << column;
        if (column == "id")
            EXPECT_EQ(value.GetInteger(), 1);
        else
            EXPECT_EQ(value.GetBlob().size(), kBlobLength);
    }
}

TEST_P(SqlRecordSetTest, ValuesOfEveryKind) {
    std::unique_ptr<ERecordSet> rows = Query("name = 'LONG'");
    // The stored note is kLongNoteLength characters long, yet the expected value is its first
    // 1023.
    EXPECT_EQ(rows->GetFieldValue("note").GetString(), std::string(1023, 'x'));
    EDBValue flag = EDBValue::Integer(3);
    // A NULL column still answers true and replaces the earlier value with null.
    EXPECT_TRUE(rows->QueryFieldValue("flag", flag));
    EXPECT_TRUE(flag.IsNull());
    // Row A stores the dialect's true literal, and it reads back as Boolean true on both drivers.
    EXPECT_EQ(Query("name = 'A'")->GetFieldValue("flag"), EDBValue::Boolean(true));

    std::unique_ptr<SqlTable> blobs = Open("blobs");
    std::unique_ptr<ERecordSet> blobRows = blobs->CreateRecordSet("id = 1", nullptr);
    EDBValue data = blobRows->GetFieldValue("data");
    ASSERT_EQ(data.GetKind(), EDBValue::kBlob);
    ASSERT_EQ(data.GetBlob().size(), kBlobLength);
    for (std::size_t i = 0; i < kBlobLength; ++i)
        ASSERT_EQ(data.GetBlob()[i], BlobByte(i)) << "byte " << i;
    blobRows = blobs->CreateRecordSet("id = 2", nullptr);
    // A NULL blob answers true with a null value, as other NULL columns do.
    EXPECT_TRUE(blobRows->QueryFieldValue("data", data));
    EXPECT_TRUE(data.IsNull());

    std::unique_ptr<SqlTable> events = Open("events");
    std::unique_ptr<ERecordSet> eventRows = events->CreateRecordSet("", nullptr);
    // The date comes back as text in year-month-day form.
    EXPECT_EQ(eventRows->GetFieldValue("day"), EDBValue::String("2024-01-31"));
}

TEST_P(SqlRecordSetTest, ExpressionColumnsAreReadAsText) {
    std::unique_ptr<ERecordSet> rows = Query("name = 'C'", {"name", "lots * 2"});
    ASSERT_TRUE(rows->IsOpen());
    // The expression's text is also the name used for lookup; for C it gives 3 * 2 = 6.
    EXPECT_EQ(rows->GetFieldValue("lots * 2").GetInteger(), 6);
}

TEST_P(SqlRecordSetTest, WithoutKeyFieldThereIsNoKeyValueOrSearch) {
    std::unique_ptr<ERecordSet> rows = Query("");
    EDBValue key = EDBValue::Integer(1);
    // With no key field the call fails and clears the output to null.
    EXPECT_FALSE(rows->QueryKeyValue(key));
    EXPECT_TRUE(key.IsNull());
    EXPECT_TRUE(rows->GetKeyValue().IsNull());
    EXPECT_FALSE(rows->FindKey(EDBValue::String("A")));
}

TEST_P(SqlRecordSetTest, FindKeyQuotesTextKeysAndKeepsTheQuery) {
    ASSERT_TRUE(m_table->SetKeyField("name"));
    // "lots < 6" keeps A, B, C, D and O'Brien, five rows; LONG is left out.
    std::unique_ptr<ERecordSet> rows = Query("lots < 6", {"name", "area"});
    ASSERT_TRUE(rows->MoveNext());
    std::string second = CurrentName(*rows);
    EXPECT_EQ(rows->GetKeyValue(), EDBValue::String(second));
    // Searching for the key of the current record succeeds.
    EXPECT_TRUE(rows->FindKey(EDBValue::String(second))) << "the current record";

    // The search leaves the set on O'Brien, so fields are then read from that record.
    ASSERT_TRUE(rows->FindKey(EDBValue::String("O'Brien")));
    EXPECT_EQ(rows->GetFieldValue("area").GetReal(), 50.5);
    EXPECT_EQ(rows->GetKeyValue(), EDBValue::String("O'Brien"));
    // LONG has lots = 6, so the query's own clause excludes it.
    EXPECT_FALSE(rows->FindKey(EDBValue::String("LONG"))) << "outside the where clause";
    // The test expects each of these strings with quotes in them to find no record, so the quote
    // counts as part of the key value.
    for (const char* hostile : {"x' OR '1'='1", "A' --", "'"})
        EXPECT_FALSE(rows->FindKey(EDBValue::String(hostile))) << hostile;

    // The walk starts again from the query's own first record, not the search's.
    ASSERT_TRUE(rows->MoveFirst());
    // Five: every row of the query, counted from its first record after the searches.
    EXPECT_EQ(RemainingNames(*rows).size(), 5u);

    // With a number as the key, an integer key value finds the row with lots = 3, which is C.
    ASSERT_TRUE(m_table->SetKeyField("lots"));
    std::unique_ptr<ERecordSet> byNumber = Query("", {"name", "lots"});
    ASSERT_TRUE(byNumber->FindKey(EDBValue::Integer(3)));
    EXPECT_EQ(CurrentName(*byNumber), "C");
}

TEST_P(SqlRecordSetTest, RecordSetOpensAClosedTable) {
    // CreateRecordSet on a closed table opens it again.
    m_table->Close();
    ASSERT_FALSE(m_table->IsOpen());
    std::unique_ptr<ERecordSet> rows = Query("");
    EXPECT_TRUE(rows->IsOpen());
    EXPECT_TRUE(m_table->IsOpen());
}

// A session that ends in the middle of a scan ends the scan; the next table
// connects again.
TEST_P(SqlRecordSetTest, LostServerEndsTheScan) {
    if (driver() != Driver::PostgreSQL)
        GTEST_SKIP() << "a SQLite database file has no server to lose";
    // The fetch source takes rows two at a time, so after the first move the scan still needs the
    // server for the rest.
    std::unique_ptr<SqlTable> table = Open("parcels", "fetch");
    ASSERT_TRUE(table);
    std::unique_ptr<ERecordSet> rows = table->CreateRecordSet("", nullptr);
    ASSERT_TRUE(rows->IsOpen());
    ASSERT_TRUE(rows->MoveNext());
    std::string error;
    // Ends the server sessions on the test database, the table's own connection among them.
    ASSERT_TRUE(sources().DropServerSessions(error)) << error;
    int moves = 0;
    while (rows->MoveNext() && moves < 100)
        ++moves;
    // Rows the driver had already fetched may still arrive, so the test asks only that fewer than
    // all six moves succeed; the limit of 100 stops a scan that never ends.
    EXPECT_LT(moves, kParcelCount);
    EXPECT_TRUE(rows->IsEOF());
    rows.reset();
    table.reset();
    // A new table makes a new connection and reads all six rows.
    std::unique_ptr<SqlTable> again = Open("parcels", "fetch");
    ASSERT_TRUE(again);
    EXPECT_EQ(RemainingNames(*again->CreateRecordSet("", nullptr)).size(), kParcelCount);
}

}  // namespace
