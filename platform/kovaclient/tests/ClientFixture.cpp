/*
 * Gives each test one connection, opened in SetUp as the postgres superuser on the test server's
 * socket directory and port and closed in TearDown, plus helpers that stream rows from it. A
 * Construct names the tables and an optional where clause. query turns it into an executed stream.
 * firstColumn drains a stream, and constrain adds one spatial filter before execution. query and
 * firstColumn leave their ending code in lastCode, and a failed query leaves the database's text
 * in lastMessage, so tests can still check a failure after getting a null stream.
 */
#include "platform/kovaclient/tests/ClientFixture.h"

#include <cstdio>
#include <cstring>

namespace kovatest {

Construct::Construct(const std::vector<std::string>& tables, const char* where) {
    KV_sql_construct_alloc(static_cast<int32_t>(tables.size()), &construct_);
    for (size_t i = 0; i < tables.size(); ++i) {
        std::strncpy(construct_->tables[i], tables[i].c_str(), KV_QUALIFIED_TABLE_NAME_LEN - 1);
    }
    construct_->where = where;
}

void ClientTest::SetUp() {
    // When this skips the test, connection stays null; derived fixtures check IsSkipped after
    // calling this SetUp for that reason.
    KOVA_REQUIRE_SERVER();
    KV_ERROR error{};
    ASSERT_EQ(KV_connection_create(TestServer::socketDir().c_str(), TestServer::port().c_str(),
                                   "postgres", "postgres", nullptr, &error, &connection),
              KV_SUCCESS)
        << error.sql_message;
}

void ClientTest::TearDown() {
    KV_connection_free(connection);
}

KV_STREAM ClientTest::query(const std::vector<std::string>& columns, const Construct& construct) {
    KV_STREAM stream = nullptr;
    KV_stream_create(connection, &stream);
    std::vector<const char*> names;
    for (const auto& c : columns) {
        names.push_back(c.c_str());
    }
    // The stream is executed only if the query was accepted. On either failure, the message is
    // taken from the stream before it is freed, so the caller gets null and has nothing to free.
    lastCode =
        KV_stream_query(stream, static_cast<int16_t>(names.size()), names.data(), construct.get());
    if (lastCode == KV_SUCCESS) {
        lastCode = KV_stream_execute(stream);
    }
    if (lastCode != KV_SUCCESS) {
        KV_ERROR error{};
        KV_stream_get_ext_error(stream, &error);
        lastMessage = error.sql_message;
        KV_stream_free(stream);
        return nullptr;
    }
    return stream;
}

std::vector<int32_t> ClientTest::firstColumn(KV_STREAM stream) {
    std::vector<int32_t> values;
    // The loop stops at the first code other than success, normally KV_FINISHED after the last
    // row. Callers check that code in lastCode.
    while ((lastCode = KV_stream_fetch(stream)) == KV_SUCCESS) {
        int32_t v = 0;
        EXPECT_EQ(KV_stream_get_integer(stream, 1, &v), KV_SUCCESS);
        values.push_back(v);
    }
    return values;
}

int32_t ClientTest::constrain(KV_STREAM stream, const char* table, const char* column,
                              KV_SHAPE shape, int32_t method, int32_t truth) {
    KV_FILTER filter{};
    std::snprintf(filter.table, sizeof filter.table, "%s", table);
    std::snprintf(filter.column, sizeof filter.column, "%s", column);
    filter.shape = shape;
    filter.method = method;
    filter.truth = truth;
    // Installs this single filter as the stream's spatial constraint. Truth 1 keeps the rows that
    // meet the shape; truth 0 keeps those that do not.
    return KV_stream_set_spatial_constraints(stream, KV_SPATIAL_FIRST, 1, 1, &filter);
}

}  // namespace kovatest
