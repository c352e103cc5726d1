/*
 * Gives the tests one PostgreSQL server per process, reached through a socket folder and the port
 * string in gPort. start() either takes the folder of a server the CTest fixture already runs,
 * found by its port file, or makes a temporary folder and starts its own server through the pgtest
 * script. unavailable() and realData() start the server on first use, and realData() then checks
 * for the deposits and states tables or loads them with ogr2ogr. sql() and restart() act on
 * whichever server start() chose, and TearDown stops only a server this process started.
 */
#include "platform/kovaclient/tests/TestServer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kovatest {
namespace {

// Non-empty means there is no server, and it then holds the reason that unavailable() answers and
// KOVA_REQUIRE_SERVER skips with; start() clears it on success.
std::string gUnavailable = "the test server was not started";
// gDir is the socket folder, given to libpq as host= and to the script. It is empty until start()
// succeeds, and again after TearDown stops a server of this process.
std::string gDir, gPort = "55432";
bool gRealData = false;
bool gShared = false;  // started by the CTest fixture, which also loaded the real data

// Takes the source tree from TRACTVIEW_SOURCE_DIR, or from the build-time default when that
// variable is unset.
std::string script() {
    const char* source = std::getenv("TRACTVIEW_SOURCE_DIR");
    return std::string(source ? source : TRACTVIEW_DEFAULT_SOURCE_DIR) + "/scripts/pgtest";
}

// Runs a command, answering its exit status and standard output.
int run(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    // pclose answers the shell's wait status, so the result is 0 only when the command exited with
    // 0; -1 means the pipe never opened.
    return pclose(pipe);
}

std::string quoted(const std::string& text) {
    // Single quotes make the shell pass text with spaces, such as the PG: connection string, as
    // one argument.
    return "'" + text + "'";
}

bool loadShapefile(const std::string& file, const std::string& table, const std::string& extra) {
    std::string ignored;
    // Output is thrown away, so only ogr2ogr's exit status decides the result; the geometry column
    // is always named geom.
    return run("ogr2ogr -f PostgreSQL " +
                   quoted("PG:host=" + gDir + " port=" + gPort + " user=postgres dbname=postgres") +
                   " " + quoted(file) + " -nln " + table + " -lco GEOMETRY_NAME=geom " + extra +
                   " 2>&1",
               ignored) == 0;
}

// Started on first use, so tests that need no server start none; the server of the
// CTest fixture when it runs.
void start() {
    // A second call keeps whatever the first left, including a failure, so a server that failed to
    // start is never tried again.
    static bool tried = false;
    if (tried) {
        return;
    }
    tried = true;
    // A port file in the shared folder counts as a running fixture server; it is used as it is and
    // is never stopped here.
    if (std::filesystem::exists(std::string(KOVACLIENT_SHARED_PG_DIR) + "/port")) {
        gDir = KOVACLIENT_SHARED_PG_DIR;
        gShared = true;
        gUnavailable.clear();
        return;
    }
    // mkdtemp replaces the XXXXXX in place, so pattern then names the new folder.
    char pattern[] = "/tmp/kovaclient-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        gUnavailable = "could not make a temporary folder for the test server";
        return;
    }
    gDir = pattern;
    std::string output;
    // stderr is merged into the output so the script's messages become the reason that skipped
    // tests report.
    if (run(script() + " start " + gDir + " --port " + gPort + " 2>&1", output) != 0) {
        gUnavailable = "the PostgreSQL test server did not start: " + output;
        // Removing the folder and clearing gDir leaves TearDown nothing to stop.
        std::filesystem::remove_all(gDir);
        gDir.clear();
        return;
    }
    gUnavailable.clear();
}

void loadRealData() {
    static bool tried = false;
    if (tried || !gUnavailable.empty()) {
        return;
    }
    tried = true;
    if (gShared) {
        // The fixture loaded the data itself, so this only asks whether both tables exist; sql()
        // answers the first value, and "t" means true.
        gRealData = TestServer::sql(
                        "SELECT to_regclass('deposits') IS NOT NULL AND"
                        " to_regclass('states') IS NOT NULL") == "t";
        return;
    }
    // Without TRACTVIEW_TESTDATA, or without the deposits shapefile, realData() stays false.
    const char* data = std::getenv("TRACTVIEW_TESTDATA");
    if (data == nullptr) {
        return;
    }
    const std::string conus = std::string(data) + "/gis/conus/";
    if (std::filesystem::exists(conus + "deposits_conus.shp")) {
        // States are loaded only when deposits loaded. They are promoted to multi-part geometries
        // so that single and multi shapes fit one column.
        gRealData = loadShapefile(conus + "deposits_conus.shp", "deposits", "") &&
                    loadShapefile(conus + "states_conus.shp", "states", "-nlt PROMOTE_TO_MULTI");
    }
}

}  // namespace

void TestServer::SetUp() {}

void TestServer::TearDown() {
    // The fixture's shared server outlives each test program, so only a server of this process is
    // stopped.
    if (!gDir.empty() && !gShared) {
        std::string ignored;
        run(script() + " stop " + gDir + " 2>&1", ignored);
        gDir.clear();
    }
}

const std::string& TestServer::unavailable() {
    start();
    return gUnavailable;
}

const std::string& TestServer::socketDir() {
    return gDir;
}
const std::string& TestServer::port() {
    return gPort;
}

bool TestServer::realData() {
    start();
    loadRealData();
    return gRealData;
}

// Each call opens a new connection, so each batch runs in its own session; the SET hides notices
// below warning level.
std::string TestServer::sql(const std::string& statements) {
    const std::string conninfo =
        "host=" + gDir + " port=" + gPort + " user=postgres dbname=postgres";
    PGconn* pg = PQconnectdb(conninfo.c_str());
    PQclear(PQexec(pg, "SET client_min_messages = warning"));
    std::string first;
    PGresult* r = PQexec(pg, statements.c_str());
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_TUPLES_OK && PQntuples(r) > 0) {
        first = PQgetvalue(r, 0, 0);
    }
    // A failed statement fails the current test but does not stop it, and an empty string is still
    // returned.
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        << PQerrorMessage(pg) << " in: " << statements;
    PQclear(r);
    PQfinish(pg);
    return first;
}

bool TestServer::restart() {
    std::string ignored;
    return run(script() + " restart " + gDir + " 2>&1", ignored) == 0;
}

// Registering during static initialisation makes gtest call TearDown after all of the program's
// tests.
testing::Environment* const gServer = testing::AddGlobalTestEnvironment(new TestServer);

}  // namespace kovatest
