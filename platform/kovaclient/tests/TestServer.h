// The throw-away PostgreSQL + PostGIS server (scripts/pgtest) the CTest fixture shares
// among the test programs, or one of a program's own when it runs by hand, with the real
// deposits and states shapefiles loaded when the test data is present.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>

namespace kovatest {

class TestServer : public testing::Environment {
  public:
    void SetUp() override;
    void TearDown() override;

    // Empty when the server runs (starting it on first use); else why it could not start.
    static const std::string& unavailable();
    static const std::string& socketDir();
    static const std::string& port();
    static bool realData();  // deposits and states are loaded (on first use)

    // Runs SQL as the superuser; answers the first value of the result (empty if none).
    static std::string sql(const std::string& statements);
    // Stops the server (ending its sessions) and starts it again.
    static bool restart();
};

}  // namespace kovatest

// Skips the test with the reason when there is no server.
#define KOVA_REQUIRE_SERVER()                                    \
    do {                                                         \
        if (!kovatest::TestServer::unavailable().empty())        \
            GTEST_SKIP() << kovatest::TestServer::unavailable(); \
    } while (0)
