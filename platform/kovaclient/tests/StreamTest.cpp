// Streams: reading through cursors, values and nulls, where clauses, names that try to
// change the statement, spatial constraints and statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "platform/kovaclient/tests/ClientFixture.h"

namespace kovatest {
namespace {

// Reads the whole deposits layer. Each row id goes into a set, so the set size counts distinct
// ids. Each bound shape must be a single point within fixed coordinate limits. After KV_FINISHED,
// a further fetch must stay finished, and reading a column must give KV_STREAM_STATE because no
// row is current.
TEST_F(ClientTest, EveryDepositOnceThenTheEnd) {
    if (!TestServer::realData()) {
        GTEST_SKIP() << "the deposits shapefile of TRACTVIEW_TESTDATA is absent";
    }
    Construct construct({"deposits"});
    KV_STREAM stream = query({"deposits.KV_ROW_ID", "deposits.geom", "deposits.name"}, construct);
    ASSERT_NE(stream, nullptr) << lastMessage;
    KV_SHAPE shape = nullptr;
    KV_shape_create(nullptr, &shape);
    // Columns count from 1: column 2 is the geometry and can take a shape, while the name column
    // refuses one.
    ASSERT_EQ(KV_stream_bind_output_column(stream, 2, shape), KV_SUCCESS);
    EXPECT_EQ(KV_stream_bind_output_column(stream, 3, shape), KV_COLUMN_TYPE);
    std::set<int32_t> ids;
    int32_t rc;
    // Each fetch refills the bound shape, so it is checked inside the loop before the next fetch
    // overwrites it.
    while ((rc = KV_stream_fetch(stream)) == KV_SUCCESS) {
        int32_t id = 0;
        ASSERT_EQ(KV_stream_get_integer(stream, 1, &id), KV_SUCCESS);
        ids.insert(id);
        ASSERT_TRUE(KV_shape_is_point(shape));
        ASSERT_FALSE(KV_shape_is_multipart(shape));
        KV_ENVELOPE e{};
        KV_shape_get_extent(shape, &e);
        ASSERT_GE(e.minx, -2321233.906236);
        ASSERT_LE(e.maxy, 3147098.818078);
    }
    EXPECT_EQ(rc, KV_FINISHED);
    EXPECT_EQ(ids.size(), 10600u);  // every feature, none twice
    EXPECT_EQ(KV_stream_fetch(stream), KV_FINISHED);
    int32_t id = 0;
    EXPECT_EQ(KV_stream_get_integer(stream, 1, &id), KV_STREAM_STATE);
    KV_shape_free(shape);
    KV_stream_free(stream);
}

TEST_F(ClientTest, EndComesOnceAtBatchBoundaries) {
    // Batches grow 256, 512, 1024, ...: these counts end exactly on a boundary, or
    // one past it, or are empty.
    for (int rows : {0, 1, 256, 768, 769, 1792}) {
        SCOPED_TRACE(rows);
        // The table is rebuilt for each count, with ids 1 to rows.
        TestServer::sql(
            "DROP TABLE IF EXISTS kv_series; CREATE TABLE kv_series AS"
            " SELECT g AS id FROM generate_series(1, " +
            std::to_string(rows) + ") g");
        Construct construct({"kv_series"});
        KV_STREAM stream = query({"id"}, construct);
        ASSERT_NE(stream, nullptr) << lastMessage;
        const auto ids = firstColumn(stream);
        EXPECT_EQ(lastCode, KV_FINISHED);
        ASSERT_EQ(ids.size(), static_cast<size_t>(rows));
        // Rows must come in id order, with none lost or repeated at a batch edge.
        for (int i = 0; i < rows; ++i) {
            ASSERT_EQ(ids[i], i + 1);
        }
        // Run the same statement again after a close without reset.
        EXPECT_EQ(KV_stream_close(stream, 0), KV_SUCCESS);
        ASSERT_EQ(KV_stream_execute(stream), KV_SUCCESS);
        EXPECT_EQ(firstColumn(stream).size(), static_cast<size_t>(rows));
        KV_stream_free(stream);
    }
}

// The first row fills every column; DEFAULT VALUES leaves every column but the serial id null in
// the second row. Each getter is checked for its conversions and its refusals.
TEST_F(ClientTest, ValuesNullsAndTypes) {
    TestServer::sql(
        "DROP TABLE IF EXISTS kv_values; CREATE TABLE kv_values (id serial PRIMARY KEY,"
        " s smallint, i integer, b bigint, f real, d double precision, n numeric(8,2),"
        " t varchar(20), c char(6), day date, stamp timestamp);"
        "INSERT INTO kv_values (s, i, b, f, d, n, t, c, day, stamp) VALUES"
        " (-7, 123456, 5000000000, 1.5, 2.25, 12.34, 'Comstock Lode', 'ab', '1859-06-08',"
        "  '2001-02-03 23:59:59');"
        "INSERT INTO kv_values DEFAULT VALUES;");
    Construct construct({"kv_values"});
    KV_STREAM stream =
        query({"s", "i", "b", "f", "d", "n", "t", "c", "day", "stamp", "kv_values.id"}, construct);
    ASSERT_NE(stream, nullptr) << lastMessage;
    ASSERT_EQ(KV_stream_fetch(stream), KV_SUCCESS);
    int16_t small = 0;
    int32_t integer = 0;
    float single = 0;
    double real = 0;
    char text[32];
    tm date{};
    EXPECT_EQ(KV_stream_get_smallint(stream, 1, &small), KV_SUCCESS);
    EXPECT_EQ(small, -7);
    EXPECT_EQ(KV_stream_get_integer(stream, 2, &integer), KV_SUCCESS);
    EXPECT_EQ(integer, 123456);
    // 5000000000 lies outside the 32-bit range, so the integer getter refuses it while the double
    // getter holds it exactly.
    EXPECT_EQ(KV_stream_get_integer(stream, 3, &integer), KV_DATA_ERROR);  // too large
    EXPECT_EQ(KV_stream_get_double(stream, 3, &real), KV_SUCCESS);
    EXPECT_EQ(real, 5000000000.0);
    EXPECT_EQ(KV_stream_get_float(stream, 4, &single), KV_SUCCESS);
    EXPECT_EQ(single, 1.5f);
    EXPECT_EQ(KV_stream_get_double(stream, 5, &real), KV_SUCCESS);
    EXPECT_EQ(real, 2.25);
    EXPECT_EQ(KV_stream_get_double(stream, 6, &real), KV_SUCCESS);
    // numeric 12.34 has no exact binary double, hence the tolerance.
    EXPECT_NEAR(real, 12.34, 1e-12);
    EXPECT_EQ(KV_stream_get_string(stream, 7, text, sizeof text), KV_SUCCESS);
    EXPECT_STREQ(text, "Comstock Lode");
    // A buffer of 9 holds eight characters and the terminator, so the text is cut to "Comstock"
    // and reported as truncated.
    EXPECT_EQ(KV_stream_get_string(stream, 7, text, 9), KV_TRUNCATED);
    EXPECT_STREQ(text, "Comstock");
    EXPECT_EQ(KV_stream_get_string(stream, 8, text, sizeof text), KV_SUCCESS);
    EXPECT_STREQ(text, "ab    ");  // fixed width: the caller decides about the blanks
    // Text is not converted to a number: KV_COLUMN_TYPE.
    EXPECT_EQ(KV_stream_get_integer(stream, 7, &integer), KV_COLUMN_TYPE);
    EXPECT_EQ(KV_stream_get_date(stream, 9, &date), KV_SUCCESS);
    EXPECT_EQ(date.tm_year + 1900, 1859);
    EXPECT_EQ(date.tm_mon + 1, 6);
    EXPECT_EQ(date.tm_mday, 8);
    // A timestamp also reads as a date; only the date fields are checked here.
    EXPECT_EQ(KV_stream_get_date(stream, 10, &date), KV_SUCCESS);
    EXPECT_EQ(date.tm_year + 1900, 2001);
    EXPECT_EQ(date.tm_mon + 1, 2);
    EXPECT_EQ(date.tm_mday, 3);
    // Only 11 columns were queried, so column 12 is an invalid argument rather than a type error.
    EXPECT_EQ(KV_stream_get_integer(stream, 12, &integer), KV_INVALID_ARGUMENT);

    ASSERT_EQ(KV_stream_fetch(stream), KV_SUCCESS);
    // Whatever their type, each null column reports KV_NULL_VALUE through the string getter.
    for (int16_t column = 1; column <= 10; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(KV_stream_get_string(stream, column, text, sizeof text), KV_NULL_VALUE);
    }
    EXPECT_EQ(KV_stream_get_integer(stream, 11, &integer), KV_SUCCESS);
    EXPECT_EQ(integer, 2);
    EXPECT_EQ(KV_stream_fetch(stream), KV_FINISHED);
    KV_stream_free(stream);
}

// kv_victim holds one row, and that row still being there shows that no injected statement ran.
// kv_entities mixes every geometry kind, a null shape, and a name with a quote, a semicolon and
// brackets.
class WhereTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        // When the base fixture skipped or failed, the server is not touched.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        TestServer::sql(
            "DROP TABLE IF EXISTS kv_entities, kv_victim;"
            "CREATE TABLE kv_victim (id int PRIMARY KEY); INSERT INTO kv_victim VALUES (1);"
            "CREATE TABLE kv_entities (id int PRIMARY KEY, name text, shape geometry);"
            "INSERT INTO kv_entities VALUES (1, 'point', 'POINT(1 1)'),"
            " (2, 'multipoint', 'MULTIPOINT(1 1, 2 2)'),"
            " (3, 'line', 'LINESTRING(0 0, 5 5)'),"
            " (4, 'crossing line', 'LINESTRING(0 0, 5 5, 5 0, 0 5)'),"
            " (5, 'area', 'POLYGON((0 0, 0 1, 1 1, 0 0))'),"
            " (6, 'multiarea', 'MULTIPOLYGON(((0 0, 0 1, 1 1, 0 0)))'),"
            " (7, 'none', NULL), (8, 'it''s; (odd)', 'POINT(3 3)');");
    }

    // Returns the ids sorted, or nothing when the query cannot be made. Callers tell the two apart
    // through lastCode and lastMessage.
    std::vector<int32_t> idsWhere(const char* where) {
        Construct construct({"kv_entities"}, where);
        KV_STREAM stream = query({"id"}, construct);
        if (stream == nullptr) {
            return {};
        }
        auto ids = firstColumn(stream);
        KV_stream_free(stream);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

// By the expected ids, 4 selects only the two-point line and 2 only the self-crossing one. 8
// selects the polygon; adding 256 selects the multipart form, as 257 brings in the multipoint and
// 264 the multipolygon. 0 matches row 7, whose shape is null.
TEST_F(WhereTest, EntityFiltersOfMixedLayers) {
    using Ids = std::vector<int32_t>;
    const struct {
        const char* where;
        Ids ids;
    } cases[] = {
        {"(( shape.ENTITY = 1) OR (shape.ENTITY = 0))", {1, 7, 8}},
        {"(( shape.ENTITY = 2) OR ( shape.ENTITY = 4) OR ( shape.ENTITY = 258) OR"
         " ( shape.ENTITY = 260) OR (shape.ENTITY = 0))",
         {3, 4, 7}},
        {"shape.ENTITY = 4", {3}},
        {"shape.ENTITY = 2", {4}},
        {"(( shape.ENTITY = 8) OR ( shape.ENTITY = 264) OR (shape.ENTITY = 0))", {5, 6, 7}},
        {"(( shape.ENTITY = 1) OR ( shape.ENTITY = 257) OR (shape.ENTITY = 0))", {1, 2, 7, 8}},
        {"name = 'it''s; (odd)'", {8}},  // quotes, semicolons and brackets inside text
        {"name LIKE '%line' AND id > 3", {4}},
    };
    // Every clause must also run to a normal end, not just return the right ids.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(idsWhere(c.where), c.ids) << lastMessage;
        EXPECT_EQ(lastCode, KV_FINISHED);
    }
}

// Quote tricks in a table or column name must simply name nothing: not found. Clauses that break
// out of their brackets, add a statement or a comment, leave a text open or use dollar quoting
// must be refused before they run. The E'' case is one escaped text literal, so it runs and
// matches no row. "id = " reaches the server and fails there.
TEST_F(WhereTest, NamesAndClausesCannotChangeTheStatement) {
    const struct {
        const char* table;
        const char* column;
        const char* where;
        int32_t code;
    } cases[] = {
        {"kv_entities\"; DROP TABLE kv_victim; --", "id", nullptr, KV_TABLE_NOT_FOUND},
        {"kv_entities", "id\", (SELECT count(*) FROM kv_victim) AS \"x", nullptr,
         KV_COLUMN_NOT_FOUND},
        {"kv_entities", "id", "1=1) UNION SELECT id FROM kv_victim WHERE (1=1", KV_INVALID_WHERE},
        {"kv_entities", "id", "1=1; DROP TABLE kv_victim", KV_INVALID_WHERE},
        {"kv_entities", "id", "1=1 -- ", KV_INVALID_WHERE},
        {"kv_entities", "id", "1=1 /* */", KV_INVALID_WHERE},
        {"kv_entities", "id", "name = 'open", KV_INVALID_WHERE},
        {"kv_entities", "id", "name = $$x$$", KV_INVALID_WHERE},
        {"kv_entities", "id", "name = E'\\') OR (1=1'", KV_SUCCESS},  // all inside the text
        {"kv_entities", "id", "no_such_column = 1", KV_COLUMN_NOT_FOUND},
        {"kv_entities", "id", "id = ", KV_SQL_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " | " + c.column + " | " + (c.where ? c.where : ""));
        Construct construct({c.table}, c.where);
        KV_STREAM stream = query({c.column}, construct);
        EXPECT_EQ(lastCode, c.code) << lastMessage;
        if (stream != nullptr) {
            // Any stream that opens must yield no rows, since no name or text in these cases
            // matches data.
            EXPECT_TRUE(firstColumn(stream).empty());
            KV_stream_free(stream);
        }
    }
    // The victim table still has its one row, so no DROP ran; the check after it shows a refused
    // statement did not leave the session broken.
    EXPECT_EQ(TestServer::sql("SELECT count(*) FROM kv_victim"), "1");
    // A failed statement leaves the session usable.
    EXPECT_EQ(idsWhere("id = 3"), std::vector<int32_t>{3});
}

// A server whose sessions read backslashes in plain strings as escapes (the
// default of old servers) until the test ends.
class BackslashEscapingServer {
  public:
    // Turns backslash escaping on for new sessions; the destructor restores the default, so the
    // setting ends even when an assertion returns early.
    BackslashEscapingServer() {
        configure("ALTER SYSTEM SET standard_conforming_strings = off", "off");
    }
    ~BackslashEscapingServer() {
        configure("ALTER SYSTEM RESET standard_conforming_strings", "on");
    }
    // A copy would reset the server setting a second time.
    BackslashEscapingServer(const BackslashEscapingServer&) = delete;
    BackslashEscapingServer& operator=(const BackslashEscapingServer&) = delete;

  private:
    // The reload reaches new sessions a moment later.
    static void configure(const char* statement, const std::string& wanted) {
        // ALTER SYSTEM only writes the setting and the reload applies it. The loop then polls up
        // to 100 times at 50 ms, about five seconds, before giving up.
        TestServer::sql(statement);
        TestServer::sql("SELECT pg_reload_conf()");
        for (int tries = 0; tries < 100; ++tries) {
            if (TestServer::sql("SHOW standard_conforming_strings") == wanted) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the server did not take standard_conforming_strings = " << wanted;
    }
};

// Read with backslash escapes, this clause would close its own text early and
// comment out whatever the query joins to it.
TEST_F(WhereTest, BackslashesInTextStayTextOnAServerThatEscapesThem) {
    BackslashEscapingServer server;
    // The fixture's session predates the setting, so it is replaced by a fresh connection that
    // reads strings with escapes.
    KV_connection_free(connection);
    connection = nullptr;
    KV_ERROR error{};
    ASSERT_EQ(KV_connection_create(TestServer::socketDir().c_str(), TestServer::port().c_str(),
                                   "postgres", "postgres", nullptr, &error, &connection),
              KV_SUCCESS)
        << error.sql_message;
    // Read as standard strings, the clause compares name with two texts no row has. No ids and a
    // normal finish show that the client kept that reading on this server.
    EXPECT_EQ(idsWhere("name = 'a\\' OR name = ') OR 1=1 --'"), std::vector<int32_t>{})
        << lastMessage;
    EXPECT_EQ(lastCode, KV_FINISHED) << lastMessage;
    // A doubled quote still works on such a server and finds row 8.
    EXPECT_EQ(idsWhere("name = 'it''s; (odd)'"), std::vector<int32_t>{8});
}

// Features around the search square (0,0)-(10,10) whose relations are known by hand.
class SpatialTest : public ClientTest {
  protected:
    // The gist index lets the index-only envelope method be checked against the same rows as the
    // plain one.
    void SetUp() override {
        ClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        TestServer::sql(
            "DROP TABLE IF EXISTS kv_around; CREATE TABLE kv_around (id int PRIMARY KEY,"
            " geom geometry(Geometry, 5070)); CREATE INDEX ON kv_around USING gist (geom);"
            "INSERT INTO kv_around SELECT id, ST_SetSRID(g::geometry, 5070) FROM (VALUES"
            " (1, 'POINT(5 5)'), (2, 'POINT(10 5)'), (3, 'POINT(20 20)'),"
            " (4, 'LINESTRING(-5 5, 15 5)'), (5, 'LINESTRING(2 2, 8 8)'),"
            " (6, 'POLYGON((5 5, 5 15, 15 15, 15 5, 5 5))'),"
            " (7, 'POLYGON((-5 -5, -5 15, 15 15, 15 -5, -5 -5))'),"
            " (8, 'POLYGON((0 0, 0 10, 10 10, 10 0, 0 0))'),"
            " (9, 'POLYGON((10 0, 10 10, 20 10, 20 0, 10 0))'),"
            " (10, 'LINESTRING(10 0, 10 10)')) v(id, g);");
    }

    // Adds a spatial constraint with the given method and truth to a query on id and geom. It
    // stops at the first failing step and keeps its code in lastCode, returning the ids sorted, or
    // nothing on failure. The case with truth 0 returns only the features the method rejects.
    std::vector<int32_t> search(KV_SHAPE shape, int32_t method, int32_t truth = 1) {
        Construct construct({"kv_around"});
        KV_STREAM stream = nullptr;
        KV_stream_create(connection, &stream);
        const char* columns[] = {"id", "geom"};
        std::vector<int32_t> ids;
        lastCode = KV_stream_query(stream, 2, columns, construct.get());
        if (lastCode == KV_SUCCESS) {
            lastCode = constrain(stream, "kv_around", "geom", shape, method, truth);
        }
        if (lastCode == KV_SUCCESS) {
            lastCode = KV_stream_execute(stream);
        }
        if (lastCode == KV_SUCCESS) {
            ids = firstColumn(stream);
        }
        KV_stream_free(stream);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(SpatialTest, EverySearchMethod) {
    KV_SHAPE square = nullptr, point = nullptr;
    KV_shape_create(nullptr, &square);
    KV_shape_create(nullptr, &point);
    const KV_ENVELOPE e{0, 0, 10, 10};
    ASSERT_EQ(KV_shape_generate_rectangle(&e, square), KV_SUCCESS);
    const KV_POINT searchPoint{7, 6};
    ASSERT_EQ(KV_shape_generate_point(1, &searchPoint, nullptr, nullptr, point), KV_SUCCESS);
    using Ids = std::vector<int32_t>;
    const struct {
        int32_t method;
        KV_SHAPE shape;
        int32_t truth;
        Ids ids;
    } cases[] = {
        {KV_SM_ENVELOPE, square, 1, {1, 2, 4, 5, 6, 7, 8, 9, 10}},
        {KV_SM_ENVELOPE, square, 0, {3}},
        {KV_SM_ENVELOPE_INDEX, square, 1, {1, 2, 4, 5, 6, 7, 8, 9, 10}},
        {KV_SM_COMMON_POINT, square, 1, {1, 2, 4, 5, 6, 7, 8, 9, 10}},
        {KV_SM_LINE_CROSS, square, 1, {4}},
        {KV_SM_COMMON_LINE, square, 1, {4, 5, 6, 7, 8, 9, 10}},
        {KV_SM_POINT_OR_CROSS, square, 1, {1, 2, 4, 5, 6, 7, 8, 9, 10}},
        {KV_SM_EDGE_OR_AREA, square, 1, {1, 2, 4, 5, 6, 7, 8, 9, 10}},
        {KV_SM_AREA_INTERSECT, square, 1, {1, 2, 4, 5, 6, 7, 8, 9, 10}},
        {KV_SM_AREA_NO_EDGE, square, 1, {1, 4, 5, 6, 7, 8}},
        {KV_SM_CONTAINED_BY, square, 1, {1, 2, 5, 8, 10}},
        {KV_SM_CONTAINING, square, 1, {7, 8}},
        {KV_SM_CONTAINED_BY_NO_EDGE, square, 1, {1, 5}},
        {KV_SM_CONTAINING_NO_EDGE, square, 1, {7}},
        {KV_SM_POINT_IN_POLYGON, point, 1, {6, 7, 8}},
        {KV_SM_CENTROID_IN_POLYGON, square, 1, {1, 2, 4, 5, 6, 7, 8, 10}},
        {KV_SM_IDENTICAL, square, 1, {8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(search(c.shape, c.method, c.truth), c.ids);
        EXPECT_EQ(lastCode, KV_FINISHED);
    }
    // A method value the client does not accept must give KV_INVALID_SEARCH_METHOD and no rows.
    EXPECT_TRUE(search(square, 16).empty());
    EXPECT_EQ(lastCode, KV_INVALID_SEARCH_METHOD);
    // A nil search shape is refused before any query runs.
    KV_shape_make_nil(point);
    EXPECT_TRUE(search(point, KV_SM_ENVELOPE).empty());
    EXPECT_EQ(lastCode, KV_INVALID_SHAPE);
    KV_shape_free(square);
    KV_shape_free(point);
}

// (20,20) lies 7.07 from (25,25), so a radius of 8 reaches only feature 3 and a radius of 7
// reaches nothing. The nearest other feature, the corner (15,15), lies 14.1 away.
TEST_F(SpatialTest, WithinDistanceThroughABuffer) {
    const KV_POINT p{25, 25};
    KV_SHAPE point = nullptr, zone = nullptr;
    KV_shape_create(nullptr, &point);
    KV_shape_create(nullptr, &zone);
    KV_shape_generate_point(1, &p, nullptr, nullptr, point);
    ASSERT_EQ(KV_shape_generate_buffer(point, 8, 20000, zone), KV_SUCCESS);
    EXPECT_TRUE(KV_shape_is_polygon(zone));
    EXPECT_EQ(search(zone, KV_SM_EDGE_OR_AREA), (std::vector<int32_t>{3}));  // (20,20): 7.07
    ASSERT_EQ(KV_shape_generate_buffer(point, 7, 20000, zone), KV_SUCCESS);
    EXPECT_TRUE(search(zone, KV_SM_EDGE_OR_AREA).empty());
    KV_shape_free(point);
    KV_shape_free(zone);
}

// Reads the single Nevada polygon, then searches the deposits that intersect it. Every point found
// must lie in the state's bounding box. The data's own state column must mostly agree.
TEST_F(ClientTest, SearchTheDepositsOfARealState) {
    if (!TestServer::realData()) {
        GTEST_SKIP() << "the shapefiles of TRACTVIEW_TESTDATA are absent";
    }
    Construct states({"states"}, "name = 'Nevada'");
    KV_STREAM stream = query({"KV_ROW_ID", "geom"}, states);
    ASSERT_NE(stream, nullptr) << lastMessage;
    KV_SHAPE nevada = nullptr;
    KV_shape_create(nullptr, &nevada);
    KV_stream_bind_output_column(stream, 2, nevada);
    ASSERT_EQ(KV_stream_fetch(stream), KV_SUCCESS);
    // A second fetch must end the stream, so the where clause matched exactly one state.
    EXPECT_EQ(KV_stream_fetch(stream), KV_FINISHED);
    KV_stream_free(stream);
    ASSERT_TRUE(KV_shape_is_polygon(nevada));
    KV_ENVELOPE box{};
    KV_shape_get_extent(nevada, &box);

    Construct deposits({"deposits"});
    KV_stream_create(connection, &stream);
    const char* columns[] = {"KV_ROW_ID", "geom", "state"};
    ASSERT_EQ(KV_stream_query(stream, 3, columns, deposits.get()), KV_SUCCESS);
    ASSERT_EQ(constrain(stream, "deposits", "geom", nevada, KV_SM_AREA_INTERSECT), KV_SUCCESS);
    KV_SHAPE point = nullptr;
    KV_shape_create(nullptr, &point);
    KV_stream_bind_output_column(stream, 2, point);
    ASSERT_EQ(KV_stream_execute(stream), KV_SUCCESS);
    int found = 0, named = 0, saysNevada = 0;
    char state[31];
    while (KV_stream_fetch(stream) == KV_SUCCESS) {
        ++found;
        KV_ENVELOPE e{};
        KV_shape_get_extent(point, &e);
        EXPECT_TRUE(e.minx >= box.minx && e.maxx <= box.maxx && e.miny >= box.miny &&
                    e.maxy <= box.maxy);
        // Null or empty state texts are not counted as named.
        if (KV_stream_get_string(stream, 3, state, sizeof state) == KV_SUCCESS && *state) {
            ++named;
            const std::string text = state;
            saysNevada += text == "Nevada" || text.rfind("NV", 0) == 0;
        }
    }
    EXPECT_GT(found, 50);
    // The data's own state column ("Nevada" or "NV...") agrees where it is filled.
    EXPECT_GT(named, found / 2);
    // Integer form of "at least 95 percent of the named rows say Nevada", with no division.
    EXPECT_GE(saysNevada * 100, named * 95);
    KV_shape_free(point);
    KV_shape_free(nevada);
    KV_stream_free(stream);
}

// Of the values 1, 2, 3 and 6, the null is left out: count 4, mean 3. The squared deviations 4 + 1
// + 0 + 9 = 14, divided by 4, give 3.5, so the standard deviation expected is the population one.
TEST_F(ClientTest, ColumnStatistics) {
    TestServer::sql(
        "DROP TABLE IF EXISTS kv_stats; CREATE TABLE kv_stats (id serial PRIMARY KEY,"
        " v numeric(6,2), kind text, geom geometry(Point, 5070));"
        "INSERT INTO kv_stats (v, kind) VALUES (1, 'a'), (2, 'a'), (3, 'b'), (6, 'b'),"
        " (NULL, 'c');");
    const int32_t all = KV_STATS_MIN | KV_STATS_MAX | KV_STATS_AVERAGE | KV_STATS_STD_DEV |
                        KV_STATS_COUNT | KV_STATS_DISTINCT;
    Construct construct({"kv_stats"});
    KV_STATS* stats = nullptr;
    ASSERT_EQ(
        KV_table_calculate_stats(connection, "kv_stats.v", all, construct.get(), 50000, &stats),
        KV_SUCCESS);
    EXPECT_EQ(stats->count, 4);
    EXPECT_EQ(stats->min, 1);
    EXPECT_EQ(stats->max, 6);
    EXPECT_EQ(stats->average, 3);
    EXPECT_NEAR(stats->std_dev, std::sqrt(3.5), 1e-12);
    EXPECT_EQ(stats->num_distinct, 4);
    KV_table_free_stats(stats);

    // The row id through the spatial column, with a where clause and a distinct limit.
    Construct filtered({"kv_stats"}, "kind <> 'a'");
    // "geom.fid" reads the row id through the spatial column. The clause leaves ids 3, 4 and 5, so
    // the count is 3 and the minimum is 3.
    ASSERT_EQ(KV_table_calculate_stats(connection, "geom.fid", all, filtered.get(), 1, &stats),
              KV_SUCCESS);
    EXPECT_EQ(stats->count, 3);
    EXPECT_EQ(stats->min, 3);
    EXPECT_EQ(stats->num_distinct, 2);  // the limit, plus one to tell there are more
    KV_table_free_stats(stats);

    // A minimum of a text column is refused.
    EXPECT_EQ(
        KV_table_calculate_stats(connection, "kind", KV_STATS_MIN, construct.get(), 0, &stats),
        KV_COLUMN_TYPE);
    ASSERT_EQ(
        KV_table_calculate_stats(connection, "kind", KV_STATS_COUNT, construct.get(), 0, &stats),
        KV_SUCCESS);
    // A count of the text column covers all five rows, since kind is filled in each.
    EXPECT_EQ(stats->count, 5);
    KV_table_free_stats(stats);
    // The statistics path refuses a clause that breaks out of its brackets, just as queries do.
    Construct hostile({"kv_stats"}, "1=1) OR (1=1");
    EXPECT_EQ(KV_table_calculate_stats(connection, "v", KV_STATS_COUNT, hostile.get(), 0, &stats),
              KV_INVALID_WHERE);
}

}  // namespace
}  // namespace kovatest
