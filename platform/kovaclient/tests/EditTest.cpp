// Editing: insert, update, delete, rows read back by row id, transactions, and edits
// made while a cursor is open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kovaclient/tests/ClientFixture.h"

namespace kovatest {
namespace {

// Before each test, recreates kv_edit with 600 rows whose serial ids run from 1 to 600 and only a
// name filled. It also opens one edit stream, which every insert, update, delete and row fetch in
// the test shares and TearDown frees.
class EditTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        // The base SetUp may have skipped the test or failed to connect. Going on would run SQL
        // and create a stream with no connection.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        TestServer::sql(
            "DROP TABLE IF EXISTS kv_edit; CREATE TABLE kv_edit (id serial PRIMARY KEY,"
            " name varchar(10), lanes smallint, length double precision, found date,"
            " geom geometry(MultiPolygon, 5070));"
            "INSERT INTO kv_edit (name) SELECT 'row ' || g FROM generate_series(1, 600) g;");
        KV_stream_create(connection, &edit);
    }
    void TearDown() override {
        KV_stream_free(edit);
        ClientTest::TearDown();
    }

    // Inserts name, lanes, length, found and a square; answers the code.
    int32_t insert(const char* name, int16_t lanes, double length, const tm* found) {
        // id is listed but never given a value, so its serial default numbers the new row. Value
        // positions are 1-based in this list: 2 is name and 6 is geom.
        const char* columns[] = {"id", "name", "lanes", "length", "found", "geom"};
        int32_t rc = KV_stream_insert_table(edit, "kv_edit", 6, columns);
        // The bound input columns keep these members' addresses, which must stay valid until
        // execute. They are fixture members and not locals for that reason.
        lanesValue = lanes, lengthValue = length;
        // The envelope's corners are (0,0) and (10,10), so the generated rectangle is a 10 by 10
        // square.
        const KV_ENVELOPE e{0, 0, 10, 10};
        KV_SHAPE square = nullptr;
        KV_shape_create(nullptr, &square);
        KV_shape_generate_rectangle(&e, square);
        // Each step runs only after the one before it succeeded, and the first failing code is
        // returned. The square is freed on every path.
        if (rc == KV_SUCCESS)
            rc = KV_stream_set_string(edit, 2, name);
        if (rc == KV_SUCCESS)
            rc = KV_stream_bind_input_column(edit, 3, KV_BIND_INT16, &lanesValue, &hasValue);
        if (rc == KV_SUCCESS)
            rc = KV_stream_bind_input_column(edit, 4, KV_BIND_DOUBLE, &lengthValue, &hasValue);
        if (rc == KV_SUCCESS)
            rc = KV_stream_set_date(edit, 5, found);
        if (rc == KV_SUCCESS)
            rc = KV_stream_set_shape(edit, 6, square);
        if (rc == KV_SUCCESS)
            rc = KV_stream_execute(edit);
        KV_shape_free(square);
        return rc;
    }

    std::string count() { return TestServer::sql("SELECT count(*) FROM kv_edit"); }

    KV_STREAM edit = nullptr;
    int16_t lanesValue = 0;
    double lengthValue = 0;
    // One indicator shared by both bound columns. Marking them as having a value makes the server
    // store lanesValue and lengthValue.
    const int16_t hasValue = KV_HAS_VALUE;
};

TEST_F(EditTest, InsertReadBackUpdateDelete) {
    tm found{};
    // tm_year counts from 1900 and tm_mon from 0, so 5 is the sixth month.
    found.tm_year = 1859 - 1900, found.tm_mon = 5, found.tm_mday = 8;
    ASSERT_EQ(insert("Comstock", 4, 12.5, &found), KV_SUCCESS);
    int32_t id = 0;
#if KOVACLIENT_RELEASE >= 80
    ASSERT_EQ(KV_stream_last_inserted_row_id(edit, &id), KV_SUCCESS);
    // The new row is 601, because the serial has already handed out 1 to 600 in SetUp.
    EXPECT_EQ(id, 601);
#else
    // Builds below release 80 cannot report the new id, so the largest id is read from the server
    // instead.
    id = std::stoi(TestServer::sql("SELECT max(id) FROM kv_edit"));
#endif
    const char* columns[] = {"kv_edit.name", "kv_edit.lanes", "kv_edit.length", "kv_edit.found",
                             "kv_edit.geom"};
    // The fetched values are read by their position in this list: 1 is name and 5 is geom.
    ASSERT_EQ(KV_stream_fetch_row(edit, "kv_edit", id, 5, columns), KV_SUCCESS);
    // Holds the 10 characters of varchar(10) plus the terminator.
    char name[11];
    int16_t lanes = 0;
    double length = 0;
    tm date{};
    KV_SHAPE shape = nullptr;
    KV_shape_create(nullptr, &shape);
    EXPECT_EQ(KV_stream_get_string(edit, 1, name, sizeof name), KV_SUCCESS);
    EXPECT_STREQ(name, "Comstock");
    EXPECT_EQ(KV_stream_get_smallint(edit, 2, &lanes), KV_SUCCESS);
    EXPECT_EQ(lanes, 4);
    EXPECT_EQ(KV_stream_get_double(edit, 3, &length), KV_SUCCESS);
    EXPECT_EQ(length, 12.5);
    EXPECT_EQ(KV_stream_get_date(edit, 4, &date), KV_SUCCESS);
    EXPECT_EQ(date.tm_year, found.tm_year);
    EXPECT_EQ(date.tm_mon, found.tm_mon);
    EXPECT_EQ(date.tm_mday, found.tm_mday);
    EXPECT_EQ(KV_stream_get_shape(edit, 5, shape), KV_SUCCESS);
    EXPECT_TRUE(KV_shape_is_polygon(shape));
    EXPECT_TRUE(KV_shape_is_multipart(shape));  // the column's kind, not the shape's
    int32_t points = 0;
    KV_shape_get_num_points(shape, &points);
    // 5 points are the square's 4 corners plus the point that closes the ring.
    EXPECT_EQ(points, 5);
    KV_shape_free(shape);

    // Update two columns; the others keep their values; null through the indicator.
    const char* changed[] = {"name", "lanes"};
    // Only the listed columns are written, and value positions follow that list: 1 is name and 2
    // is lanes.
    ASSERT_EQ(KV_stream_set_row(edit, "kv_edit", id, 2, changed), KV_SUCCESS);
    ASSERT_EQ(KV_stream_set_string(edit, 1, "Ophir"), KV_SUCCESS);
    // With the null indicator, lanes is stored as null whatever lanesValue holds.
    const int16_t isNull = KV_IS_NULL;
    ASSERT_EQ(KV_stream_bind_input_column(edit, 2, KV_BIND_INT16, &lanesValue, &isNull),
              KV_SUCCESS);
    ASSERT_EQ(KV_stream_execute(edit), KV_SUCCESS);
    // The expected text is traced as follows: name is now Ophir, null lanes becomes '-' through
    // coalesce, and length keeps 12.5 because it was not listed.
    EXPECT_EQ(TestServer::sql("SELECT name || coalesce(lanes::text, '-') || length FROM kv_edit"
                              " WHERE id = " +
                              std::to_string(id)),
              "Ophir-12.5");

    // A value the column cannot hold is the server's refusal, not a silent cut.
    ASSERT_EQ(KV_stream_set_row(edit, "kv_edit", id, 1, changed), KV_SUCCESS);
    // Count 1 takes only changed[0], name. The 19-character value does not fit varchar(10), so the
    // code comes from execute.
    KV_stream_set_string(edit, 1, "far too long a name");
    EXPECT_EQ(KV_stream_execute(edit), KV_DATA_ERROR);

    // Id 99999 does not exist, so the update reports the row as not found rather than succeeding
    // on no row.
    ASSERT_EQ(KV_stream_set_row(edit, "kv_edit", 99999, 1, changed), KV_SUCCESS);
    KV_stream_set_string(edit, 1, "x");
    EXPECT_EQ(KV_stream_execute(edit), KV_ROW_NOT_FOUND);

    EXPECT_EQ(KV_stream_delete_row(edit, "kv_edit", id), KV_SUCCESS);
    // A second delete of the same id, and a fetch of it, both report the row as missing.
    EXPECT_EQ(KV_stream_delete_row(edit, "kv_edit", id), KV_ROW_NOT_FOUND);
    EXPECT_EQ(KV_stream_fetch_row(edit, "kv_edit", id, 1, columns), KV_ROW_NOT_FOUND);
    // 600 again: row 601 was inserted and then deleted.
    EXPECT_EQ(count(), "600");
}

TEST_F(EditTest, TransactionsCommitOrRollBack) {
    ASSERT_EQ(KV_connection_start_transaction(connection), KV_SUCCESS);
    // A second start while a transaction is open is refused.
    EXPECT_EQ(KV_connection_start_transaction(connection), KV_TRANSACTION_STATE);
    ASSERT_EQ(insert("gone", 1, 1, nullptr), KV_SUCCESS);
    ASSERT_EQ(KV_stream_delete_row(edit, "kv_edit", 1), KV_SUCCESS);
    // count runs on a separate session through TestServer::sql, so it sees neither the uncommitted
    // insert nor the uncommitted delete.
    EXPECT_EQ(count(), "600");  // others do not see it yet
    ASSERT_EQ(KV_connection_rollback_transaction(connection), KV_SUCCESS);
    EXPECT_EQ(count(), "600");
    // The rollback brought row 1 back.
    EXPECT_EQ(TestServer::sql("SELECT count(*) FROM kv_edit WHERE id = 1"), "1");

    ASSERT_EQ(KV_connection_start_transaction(connection), KV_SUCCESS);
    ASSERT_EQ(insert("kept", 1, 1, nullptr), KV_SUCCESS);
    // A failing statement inside does not spoil the transaction.
    const char* columns[] = {"name"};
    ASSERT_EQ(KV_stream_set_row(edit, "kv_edit", 2, 1, columns), KV_SUCCESS);
    KV_stream_set_string(edit, 1, "much too long for ten");
    // The update of row 2 fails, yet the commit below still succeeds and keeps the insert: 600
    // plus 1.
    EXPECT_EQ(KV_stream_execute(edit), KV_DATA_ERROR);
    ASSERT_EQ(KV_connection_commit_transaction(connection), KV_SUCCESS);
    EXPECT_EQ(count(), "601");
    // With no transaction open, a commit is a state error.
    EXPECT_EQ(KV_connection_commit_transaction(connection), KV_TRANSACTION_STATE);
}

// The cursor is opened over 600 rows and one row is fetched. A row is then deleted and another
// inserted through the edit stream.
TEST_F(EditTest, EditsWhileACursorIsOpenAreDurableAndTheCursorGoesOn) {
    Construct construct({"kv_edit"});
    KV_STREAM reading = query({"id"}, construct);
    ASSERT_NE(reading, nullptr) << lastMessage;
    ASSERT_EQ(KV_stream_fetch(reading), KV_SUCCESS);
    ASSERT_EQ(KV_stream_delete_row(edit, "kv_edit", 600), KV_SUCCESS);
    EXPECT_EQ(count(), "599");  // committed at once, seen by another session
    ASSERT_EQ(insert("added", 2, 3, nullptr), KV_SUCCESS);
    EXPECT_EQ(count(), "600");
    // The cursor reads the rows as they were when it was opened.
    EXPECT_EQ(firstColumn(reading).size(), 599u);
    EXPECT_EQ(lastCode, KV_FINISHED);
    KV_stream_free(reading);
}

TEST_F(EditTest, CallersOwnStatementAndMisuse) {
    // The stream runs the caller's own SQL. Deleting ids 1 to 10 leaves 590 rows.
    ASSERT_EQ(KV_stream_prepare_sql(edit, "DELETE FROM kv_edit WHERE id <= 10"), KV_SUCCESS);
    ASSERT_EQ(KV_stream_execute(edit), KV_SUCCESS);
    EXPECT_EQ(count(), "590");
    // One statement at a time.
    ASSERT_EQ(KV_stream_prepare_sql(edit, "DELETE FROM kv_edit; DELETE FROM kv_edit"), KV_SUCCESS);
    // Two statements in one prepare are refused at execute, and the unchanged count shows that
    // neither statement ran.
    EXPECT_NE(KV_stream_execute(edit), KV_SUCCESS);
    EXPECT_EQ(count(), "590");

    const char* columns[] = {"name", "geom"};
    // After a plain statement, the stream has no insert or update to take values, so setting one
    // is a state error.
    EXPECT_EQ(KV_stream_set_string(edit, 1, "x"), KV_STREAM_STATE);
    ASSERT_EQ(KV_stream_insert_table(edit, "kv_edit", 2, columns), KV_SUCCESS);
    KV_SHAPE shape = nullptr;
    KV_shape_create(nullptr, &shape);
    EXPECT_EQ(KV_stream_set_shape(edit, 1, shape), KV_COLUMN_TYPE);  // not a shape column
    // Position 3 is past the two listed columns.
    EXPECT_EQ(KV_stream_set_string(edit, 3, "x"), KV_INVALID_ARGUMENT);
    ASSERT_EQ(KV_stream_set_shape(edit, 2, shape), KV_SUCCESS);  // nil: null
    // Geom gets the empty shape, which is stored as null, and name is never set.
    ASSERT_EQ(KV_stream_execute(edit), KV_SUCCESS);              // name unset: its default
    EXPECT_EQ(TestServer::sql("SELECT count(*) FROM kv_edit WHERE name IS NULL AND geom IS NULL"),
              "1");
    // The quoted text is looked up as a single column name, and the table text as a single table
    // name. Neither matches, and 591 (590 plus the row inserted above) shows nothing else changed.
    const char* hostile[] = {"name\" = 'x', \"lanes"};
    EXPECT_EQ(KV_stream_set_row(edit, "kv_edit", 20, 1, hostile), KV_COLUMN_NOT_FOUND);
    EXPECT_EQ(KV_stream_delete_row(edit, "kv_edit WHERE true; --", 20), KV_TABLE_NOT_FOUND);
    EXPECT_EQ(count(), "591");
    KV_shape_free(shape);
}

}  // namespace
}  // namespace kovatest
