// Sessions: refusals and their codes, the release record, a server going away.
#include <gtest/gtest.h>

#include <string>

#include "platform/kovaclient/tests/ClientFixture.h"

namespace kovatest {
namespace {

struct LoginCase {
    const char* label;
    const char* instance;  // nullptr: the test server's port
    const char* database;
    const char* user;
    const char* password;
    int32_t code;
    const char* messagePart;  // in the database's message
};

// The roles are dropped and recreated first, so the password and NOLOGIN cases start from the same
// state on every run.
TEST(Connection, RefusalsCarryTheServersCodeAndMessage) {
    KOVA_REQUIRE_SERVER();
    TestServer::sql(
        "DROP ROLE IF EXISTS kv_reader; CREATE ROLE kv_reader LOGIN PASSWORD 'right';"
        "DROP ROLE IF EXISTS kv_nologin; CREATE ROLE kv_nologin NOLOGIN PASSWORD 'pw';");
    const LoginCase cases[] = {
        {"superuser", nullptr, "postgres", "postgres", nullptr, KV_SUCCESS, ""},
        {"password", nullptr, "postgres", "kv_reader", "right", KV_SUCCESS, ""},
        {"wrong password", nullptr, "postgres", "kv_reader", "wrong", KV_LOGIN_REFUSED,
         "password authentication failed"},
        {"unknown role", nullptr, "postgres", "kv_nobody", "x", KV_LOGIN_REFUSED, "kv_nobody"},
        {"role without login", nullptr, "postgres", "kv_nologin", "pw", KV_LOGIN_REFUSED,
         "not permitted to log in"},
        {"unknown database", nullptr, "kv_no_such_db", "postgres", nullptr, KV_DATABASE_UNKNOWN,
         "kv_no_such_db"},
        {"nothing listening", "1", "postgres", "postgres", nullptr, KV_SERVER_UNREACHABLE, ""},
        {"unknown service", "kv_no_such_service", "postgres", "postgres", nullptr,
         KV_INVALID_ARGUMENT, ""},
    };
    // Each case builds and frees its own connection and does not touch the fixture's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KV_ERROR error{};
        KV_CONNECTION connection = nullptr;
        // A null instance means the test server's port. "1" is a port with nothing listening, and
        // a name that is not a port is expected to be refused as an invalid argument.
        const int32_t rc = KV_connection_create(
            TestServer::socketDir().c_str(), c.instance ? c.instance : TestServer::port().c_str(),
            c.database, c.user, c.password, &error, &connection);
        EXPECT_EQ(rc, c.code) << error.sql_message;
        EXPECT_EQ(error.code, c.code);
        // A handle is expected exactly when the code is success.
        EXPECT_EQ(connection != nullptr, c.code == KV_SUCCESS);
        // An empty messagePart matches any message, because find of an empty string returns 0. The
        // success and unreachable cases are therefore checked by code alone.
        EXPECT_NE(std::string(error.sql_message).find(c.messagePart), std::string::npos)
            << error.sql_message;
        if (c.code != KV_SUCCESS) {
            // On a refusal the client's own message must be filled too, not only the server's.
            EXPECT_STRNE(error.message, "");
        }
        KV_connection_free(connection);
    }
}

// An empty database name is handed on as it is. libpq then uses the user's name, and a database
// called postgres exists.
TEST(Connection, EmptyDatabaseMeansTheUsersDefault) {
    KOVA_REQUIRE_SERVER();
    KV_ERROR error{};
    KV_CONNECTION connection = nullptr;
    // libpq's default database carries the user's name; "postgres" exists.
    ASSERT_EQ(KV_connection_create(TestServer::socketDir().c_str(), TestServer::port().c_str(), "",
                                   "postgres", nullptr, &error, &connection),
              KV_SUCCESS)
        << error.sql_message;
    KV_connection_free(connection);
}

TEST_F(ClientTest, ReleaseRecordNamesTheClientRelease) {
    KV_RELEASE release{};
    ASSERT_EQ(KV_connection_get_release(connection, &release), KV_SUCCESS);
#if KOVACLIENT_RELEASE >= 80
    EXPECT_EQ(release.major, 8);
#else
    EXPECT_EQ(release.major, 3);
    EXPECT_EQ(release.bug, 2);
#endif
    // libpq numbers server versions as major times 10000, so 150000 requires PostgreSQL 15 or
    // newer.
    EXPECT_GE(release.server_version, 150000);
    EXPECT_NE(std::string(release.description).find("PostgreSQL"), std::string::npos);
}

TEST_F(ClientTest, InstanceConfigurationTellsThePostgresKind) {
    KV_INSTANCE_CONFIG config{};
    ASSERT_EQ(KV_instance_configuration(TestServer::socketDir().c_str(), TestServer::port().c_str(),
                                        &config),
              KV_SUCCESS);
    EXPECT_EQ(config.database_kind, KV_DBMS_POSTGRESQL);
    EXPECT_EQ(config.accepting, 1);
    // The same call on port "1" must report the server as unreachable rather than fill the record.
    EXPECT_EQ(KV_instance_configuration(TestServer::socketDir().c_str(), "1", &config),
              KV_SERVER_UNREACHABLE);
}

// Uses 5000 rows so that the loss can surface before the end; the test requires that fewer than
// 5000 rows are read.
TEST_F(ClientTest, ServerRestartedInTheMiddleOfAStreamGivesAnError) {
    TestServer::sql(
        "DROP TABLE IF EXISTS kv_restart; CREATE TABLE kv_restart AS"
        " SELECT g AS id FROM generate_series(1, 5000) g;"
        " ALTER TABLE kv_restart ADD PRIMARY KEY (id)");
    Construct construct({"kv_restart"});
    KV_STREAM stream = query({"id"}, construct);
    ASSERT_NE(stream, nullptr) << lastCode << lastMessage;
    ASSERT_EQ(KV_stream_fetch(stream), KV_SUCCESS);
    ASSERT_TRUE(TestServer::restart());

    // Rows of the batch already fetched may still come; then the loss must show.
    int32_t rc = KV_SUCCESS;
    // Starts at 1 to count the row fetched before the restart.
    int rows = 1;
    while ((rc = KV_stream_fetch(stream)) == KV_SUCCESS) {
        ++rows;
    }
    EXPECT_EQ(rc, KV_CONNECTION_LOST);
    EXPECT_LT(rows, 5000);
    KV_ERROR error{};
    ASSERT_EQ(KV_stream_get_ext_error(stream, &error), KV_SUCCESS);
    EXPECT_EQ(error.code, KV_CONNECTION_LOST);
    EXPECT_EQ(KV_stream_fetch(stream), KV_CONNECTION_LOST);  // and stays lost
    KV_stream_free(stream);

    // A new session reads everything.
    KV_connection_free(connection);
    // Cleared before reconnecting, so that TearDown does not free the old handle again if the
    // create below fails.
    connection = nullptr;
    KV_ERROR connectError{};
    ASSERT_EQ(KV_connection_create(TestServer::socketDir().c_str(), TestServer::port().c_str(),
                                   "postgres", "postgres", nullptr, &connectError, &connection),
              KV_SUCCESS);
    // The construct made before the restart is reused on the new session.
    stream = query({"id"}, construct);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(firstColumn(stream).size(), 5000u);
    EXPECT_EQ(lastCode, KV_FINISHED);
    KV_stream_free(stream);
}

}  // namespace
}  // namespace kovatest
