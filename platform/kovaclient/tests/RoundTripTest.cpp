// Searches reach the server in few round trips: the catalog in one query, the cursor's
// statements sent together. What that must not change: answers after the tables change
// under the same name, layers typed by constraints, and how failures are reported and
// leave the session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kovaclient/Connection.h"
#include "platform/kovaclient/Shape.h"
#include "platform/kovaclient/tests/ClientFixture.h"

namespace kovatest {
namespace {

// Reads Connection internals declared in Connection.h: the libpq handle, which shows whether a
// transaction is open, and the roundTrips counter.
class RoundTripTest : public ClientTest {
  protected:
    // True only when libpq reports no transaction block open on the session.
    bool idle() const { return PQtransactionStatus(connection->pg) == PQTRANS_IDLE; }

    // Runs a query to its end; answers the code that ended it and the rows read.
    int32_t readAll(const std::vector<std::string>& columns, const char* table, const char* where,
                    int& rows) {
        // The construct lives only inside this call and is destroyed after the stream is freed.
        Construct construct({table}, where);
        rows = 0;
        KV_STREAM stream = query(columns, construct);
        // False when the query or its execute failed, which is when query returned null.
        executed = stream != nullptr;
        if (stream == nullptr) {
            return lastCode;
        }
        int32_t rc;
        while ((rc = KV_stream_fetch(stream)) == KV_SUCCESS) {
            ++rows;
        }
        KV_ERROR error{};
        KV_stream_get_ext_error(stream, &error);
        // The message is read even after a normal finish, so a failure at fetch time leaves its
        // text here.
        lastMessage = error.sql_message;
        KV_stream_free(stream);
        return rc;
    }

    bool executed = false;  // the last readAll's query was executed
};

// The table is dropped and recreated with other columns and types under the same name, and the
// same session must read its current definition.
TEST_F(RoundTripTest, ATableRemadeUnderItsNameIsReadAsItIsNow) {
    TestServer::sql(
        "DROP TABLE IF EXISTS kv_remade; CREATE TABLE kv_remade (id serial PRIMARY KEY,"
        " a integer, shape geometry(Point, 4326));"
        "INSERT INTO kv_remade (a, shape) VALUES (7, 'SRID=4326;POINT(1 1)')");
    Construct construct({"kv_remade"});
    KV_STREAM stream = query({"a"}, construct);
    ASSERT_NE(stream, nullptr) << lastMessage;
    ASSERT_EQ(KV_stream_fetch(stream), KV_SUCCESS);
    int32_t number = 0;
    EXPECT_EQ(KV_stream_get_integer(stream, 1, &number), KV_SUCCESS);
    EXPECT_EQ(number, 7);
    KV_stream_free(stream);

    // Same name, other columns, on the same session.
    TestServer::sql(
        "DROP TABLE kv_remade; CREATE TABLE kv_remade (id serial PRIMARY KEY, b text,"
        " a varchar(10), shape geometry(LineString, 3857));"
        "INSERT INTO kv_remade (b, a, shape) VALUES ('bee', 'seven',"
        " 'SRID=3857;LINESTRING(0 0, 1 1)')");
    stream = query({"a", "b", "shape"}, construct);
    ASSERT_NE(stream, nullptr) << lastMessage;
    KV_SHAPE shape = nullptr;
    KV_shape_create(nullptr, &shape);
    // The bound shape is refilled by each fetch, with no get call.
    ASSERT_EQ(KV_stream_bind_output_column(stream, 3, shape), KV_SUCCESS);
    ASSERT_EQ(KV_stream_fetch(stream), KV_SUCCESS);
    char text[16];
    EXPECT_EQ(KV_stream_get_string(stream, 1, text, sizeof text), KV_SUCCESS);
    EXPECT_STREQ(text, "seven");
    // Column a is now varchar, so reading it as an integer is refused.
    EXPECT_EQ(KV_stream_get_integer(stream, 1, &number), KV_COLUMN_TYPE);
    EXPECT_EQ(KV_stream_get_string(stream, 2, text, sizeof text), KV_SUCCESS);
    EXPECT_STREQ(text, "bee");
    EXPECT_TRUE(KV_shape_is_line(shape));
    EXPECT_EQ(shape->srid, 3857);
    KV_shape_free(shape);
    KV_stream_free(stream);

    // Once the table is gone, the same construct fails at query time with KV_TABLE_NOT_FOUND and
    // yields a null stream.
    TestServer::sql("DROP TABLE kv_remade");
    EXPECT_EQ(query({"a"}, construct), nullptr);
    EXPECT_EQ(lastCode, KV_TABLE_NOT_FOUND);
}

TEST_F(RoundTripTest, TheKeyIsTheIntegerPrimaryKeyElseTheRegisteredColumn) {
    TestServer::sql(
        "DROP VIEW IF EXISTS kv_keyed_view, kv_unkeyed_view; DROP TABLE IF EXISTS kv_keyed;"
        "CREATE TABLE kv_keyed (other integer, id serial PRIMARY KEY);"
        "INSERT INTO kv_keyed (other) VALUES (20), (10);"
        "CREATE VIEW kv_keyed_view AS SELECT other, id FROM kv_keyed;"
        "CREATE VIEW kv_unkeyed_view AS SELECT other, id FROM kv_keyed;"
        "CREATE TABLE IF NOT EXISTS public.kova_registration (table_schema name,"
        " table_name name, row_id_column name, multiversion boolean,"
        " PRIMARY KEY (table_schema, table_name));"
        "DELETE FROM public.kova_registration WHERE table_name LIKE 'kv_keyed%';"
        "INSERT INTO public.kova_registration VALUES ('public', 'kv_keyed', 'other', false),"
        " ('public', 'kv_keyed_view', 'other', false)");
    // kv_keyed has both a serial primary key and a registration naming other. The key wins and is
    // described first, although it is declared second. The keyed view falls back to its registered
    // column other and yields 20 then 10. The unregistered view has no key at all.
    const struct {
        const char* table;
        const char* first;  // the first column described
        int32_t rowIdType;
        std::vector<int32_t> rowIds;  // KV_ROW_ID in key order, none when it has none
    } cases[] = {
        {"kv_keyed", "id", KV_ROWID_BY_SERVER, {1, 2}},  // the primary key wins
        {"kv_keyed_view", "other", KV_ROWID_BY_USER, {20, 10}},
        {"kv_unkeyed_view", "other", KV_ROWID_NONE, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        int16_t count = 0;
        KV_COLUMN_DEF* columns = nullptr;
        ASSERT_EQ(KV_table_describe(connection, c.table, &count, &columns), KV_SUCCESS);
        ASSERT_EQ(count, 2);
        EXPECT_STREQ(columns[0].column_name, c.first);
        EXPECT_EQ(columns[0].row_id_type, c.rowIdType);
        KV_table_free_descriptions(columns);
        Construct construct({c.table});
        KV_STREAM stream = query({"KV_ROW_ID"}, construct);
        if (c.rowIds.empty()) {
            // With no key, a query for KV_ROW_ID is refused with KV_NO_ROW_ID.
            EXPECT_EQ(stream, nullptr);
            EXPECT_EQ(lastCode, KV_NO_ROW_ID);
        } else {
            ASSERT_NE(stream, nullptr) << lastMessage;
            EXPECT_EQ(firstColumn(stream), c.rowIds);
            KV_stream_free(stream);
        }
    }
    // Removes the registrations so that later tests see these tables unregistered.
    TestServer::sql("DELETE FROM public.kova_registration WHERE table_name LIKE 'kv_keyed%'");
}

TEST_F(RoundTripTest, LayersTypedByConstraintsOrNothingAreSearched) {
    // A layer whose type modifier says nothing takes its SRID from its constraints: a
    // search shape without one is then taken to be in it.
    TestServer::sql(
        "DROP TABLE IF EXISTS kv_constrained; CREATE TABLE kv_constrained"
        " (id serial PRIMARY KEY, legacy geometry CHECK (ST_SRID(legacy) = 4326),"
        " plain geometry);"
        "INSERT INTO kv_constrained (legacy, plain) VALUES"
        " ('SRID=4326;POINT(1 1)', 'POINT(1 1)'), ('SRID=4326;POINT(9 9)', 'POINT(9 9)')");
    KV_SHAPE window = nullptr;
    KV_shape_create(nullptr, &window);
    const KV_ENVELOPE corners{0, 0, 2, 2};
    ASSERT_EQ(KV_shape_generate_rectangle(&corners, window), KV_SUCCESS);
    // legacy gets SRID 4326 only from its check constraint. plain has none, so its points carry
    // SRID 0. In both cases only the point (1,1) lies in the 0 to 2 window, which gives id 1.
    for (const char* column : {"legacy", "plain"}) {
        SCOPED_TRACE(column);
        Construct construct({"kv_constrained"});
        KV_STREAM stream = nullptr;
        KV_stream_create(connection, &stream);
        const char* columns[] = {"id"};
        ASSERT_EQ(KV_stream_query(stream, 1, columns, construct.get()), KV_SUCCESS);
        ASSERT_EQ(constrain(stream, "kv_constrained", column, window, KV_SM_AREA_INTERSECT),
                  KV_SUCCESS);
        ASSERT_EQ(KV_stream_execute(stream), KV_SUCCESS);
        KV_ERROR error{};
        // The error is read after draining, so a failed fetch shows its server message.
        EXPECT_EQ(firstColumn(stream), std::vector<int32_t>{1});
        KV_stream_get_ext_error(stream, &error);
        EXPECT_EQ(lastCode, KV_FINISHED) << error.sql_message;
        KV_stream_free(stream);
    }
    KV_shape_free(window);
}

TEST_F(RoundTripTest, FailuresAreReportedWhereTheyWereAndEndOurTransaction) {
    TestServer::sql(
        "DROP TABLE IF EXISTS kv_failing; CREATE TABLE kv_failing AS"
        " SELECT g AS id FROM generate_series(1, 5) g");
    const struct {
        const char* where;
        int32_t code;
        const char* message;  // part of the server's message
        // The unknown column fails at execute, giving a null stream. The division fails while rows
        // are fetched: ids 1 and 2 give -5 and -10, which fail the test, and id 3 divides by zero
        // before any row passes.
        bool atExecute;       // else at the first fetch
    } cases[] = {
        {"nosuch = 1", KV_COLUMN_NOT_FOUND, "nosuch", true},
        {"10 / (id - 3) > 0", KV_DATA_ERROR, "division by zero", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        int rows = 0;
        const int32_t rc = readAll({"id"}, "kv_failing", c.where, rows);
        EXPECT_EQ(rc, c.code);
        EXPECT_NE(lastMessage.find(c.message), std::string::npos) << lastMessage;
        EXPECT_EQ(rows, 0);
        EXPECT_EQ(executed, !c.atExecute);
        // After either failure the session must have no transaction left open.
        EXPECT_TRUE(idle());  // nothing of ours is left open on the server
        // The same session then reads all 5 rows.
        EXPECT_EQ(readAll({"id"}, "kv_failing", nullptr, rows), KV_FINISHED) << lastMessage;
        EXPECT_EQ(rows, 5);
    }
}

TEST_F(RoundTripTest, AFailingQueryInsideATransactionSpoilsNothing) {
    TestServer::sql(
        "DROP TABLE IF EXISTS kv_kept; CREATE TABLE kv_kept (id serial PRIMARY KEY, n int);"
        "INSERT INTO kv_kept (n) VALUES (1), (2)");
    ASSERT_EQ(KV_connection_start_transaction(connection), KV_SUCCESS);
    Construct construct({"kv_kept"});
    // A transaction with an open cursor that has already read one row. Failing queries inside it
    // must not abort it.
    KV_STREAM open = query({"id"}, construct);  // a cursor open around the failures
    ASSERT_NE(open, nullptr) << lastMessage;
    ASSERT_EQ(KV_stream_fetch(open), KV_SUCCESS);
    int rows = 0;
    EXPECT_EQ(readAll({"id"}, "kv_kept", "nosuch = 1", rows), KV_COLUMN_NOT_FOUND);
    EXPECT_EQ(readAll({"id"}, "kv_missing_table", nullptr, rows), KV_TABLE_NOT_FOUND);
    // Only n = 2 passes n > 1, giving one row.
    EXPECT_EQ(readAll({"n"}, "kv_kept", "n > 1", rows), KV_FINISHED) << lastMessage;
    EXPECT_EQ(rows, 1);
    // The open cursor still returns its second row and then finishes, and the commit succeeds.
    EXPECT_EQ(KV_stream_fetch(open), KV_SUCCESS);  // the open cursor reads on
    EXPECT_EQ(KV_stream_fetch(open), KV_FINISHED);
    KV_stream_free(open);
    EXPECT_EQ(KV_connection_commit_transaction(connection), KV_SUCCESS);
    EXPECT_TRUE(idle());
}

TEST_F(RoundTripTest, StatementsTheCallerDeallocatesArePreparedAgain) {
    TestServer::sql(
        "DROP TABLE IF EXISTS kv_again; CREATE TABLE kv_again AS"
        " SELECT g AS id FROM generate_series(1, 3) g");
    KV_STREAM own = nullptr;
    KV_stream_create(connection, &own);
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction);
        if (inTransaction) {
            ASSERT_EQ(KV_connection_start_transaction(connection), KV_SUCCESS);
        }
        int rows = 0;
        EXPECT_EQ(readAll({"id"}, "kv_again", nullptr, rows), KV_FINISHED) << lastMessage;
        // DEALLOCATE ALL removes every prepared statement on the session. The next readAll must
        // still succeed, both outside a transaction and inside one.
        ASSERT_EQ(KV_stream_prepare_sql(own, "DEALLOCATE ALL"), KV_SUCCESS);
        ASSERT_EQ(KV_stream_execute(own), KV_SUCCESS);
        EXPECT_EQ(readAll({"id"}, "kv_again", nullptr, rows), KV_FINISHED) << lastMessage;
        EXPECT_EQ(rows, 3);
        if (inTransaction) {
            EXPECT_EQ(KV_connection_commit_transaction(connection), KV_SUCCESS);
        }
    }
    KV_stream_free(own);
}

TEST_F(RoundTripTest, ASessionTheServerEndedIsLostForGood) {
    TestServer::sql(
        "DROP TABLE IF EXISTS kv_ended; CREATE TABLE kv_ended AS"
        " SELECT g AS id FROM generate_series(1, 3) g");
    // Ended before its first search, whose lookup goes out with its preparation.
    ASSERT_EQ(TestServer::sql("SELECT bool_and(pg_terminate_backend(pid, 60000))"
                              " FROM pg_stat_activity WHERE application_name = 'kovaclient'"),
              "t");
    // Both attempts must report the session lost: no silent reconnect happens after the first
    // failure.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        int rows = 0;
        EXPECT_EQ(readAll({"id"}, "kv_ended", nullptr, rows), KV_CONNECTION_LOST);
        EXPECT_EQ(rows, 0);
    }
}

TEST_F(RoundTripTest, ASearchTakesThreeRoundTrips) {
    TestServer::sql(
        "DROP TABLE IF EXISTS kv_trips; CREATE TABLE kv_trips (id serial PRIMARY KEY,"
        " name text, shape geometry(Point, 4326));"
        "INSERT INTO kv_trips (name, shape) SELECT 'p' || g,"
        " ST_SetSRID(ST_MakePoint(g, g), 4326) FROM generate_series(1, 10) g");
    // The companion tables, when they exist, are read in one more.
    const bool companions = TestServer::sql(
                                "SELECT to_regclass('public.kova_registration') IS NOT NULL"
                                " OR to_regclass('public.kova_annotation') IS NOT NULL") == "t";
    KV_SHAPE window = nullptr;
    KV_shape_create(nullptr, &window);
    // The window from (0,0) to (3.5,3.5) covers the points (1,1), (2,2) and (3,3), which are ids 1
    // to 3.
    const KV_ENVELOPE corners{0, 0, 3.5, 3.5};
    ASSERT_EQ(KV_shape_generate_rectangle(&corners, window), KV_SUCCESS);

    // The count covers everything from building the query to reading the last row.
    const unsigned long before = connection->roundTrips;
    Construct construct({"kv_trips"});
    KV_STREAM stream = nullptr;
    KV_stream_create(connection, &stream);
    const char* columns[] = {"id", "name", "shape"};
    ASSERT_EQ(KV_stream_query(stream, 3, columns, construct.get()), KV_SUCCESS);
    ASSERT_EQ(constrain(stream, "kv_trips", "shape", window, KV_SM_ENVELOPE), KV_SUCCESS);
    ASSERT_EQ(KV_stream_execute(stream), KV_SUCCESS);
    EXPECT_EQ(firstColumn(stream), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(lastCode, KV_FINISHED);
    // Three round trips, or four when either companion table exists. The session must also end
    // idle.
    EXPECT_EQ(connection->roundTrips - before, companions ? 4u : 3u);
    EXPECT_TRUE(idle());
    KV_stream_free(stream);
    KV_shape_free(window);
}

}  // namespace
}  // namespace kovatest
