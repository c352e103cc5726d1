/*
 * Defines, once per process, the ODBC sources the tests connect to, and runs SQL on them. The
 * singleton's constructor writes odbcinst.ini and odbc.ini into a fresh temporary folder and
 * points the driver manager at them. PostgreSQL is prepared lazily: Unavailable calls
 * StartPostgres once, which either reuses a shared server or starts a private one and rewrites the
 * ini files for its folder. Run opens its own environment and connection on each call. The
 * destructor drops the test database, stops a private server and removes the folders.
 */
#include "plugins/linktab/tests/OdbcTestSources.h"

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace linktab_test {
namespace {

// The fields in Dialect order: double type, bit type, binary type, true literal, false literal.
const Dialect kSqliteDialect{"double", "bit", "longvarbinary", "1", "0"};
const Dialect kPostgresDialect{"double precision", "boolean", "bytea", "true", "false"};

SQLCHAR* Text(const std::string& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// Only the first diagnostic record is read; the state is five characters plus the terminator.
std::string Diagnostics(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement) {
    SQLCHAR state[6] = {}, message[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLError(environment, connection, statement, state, &native, message, sizeof message, &length);
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(message);
}

// Runs a shell command; its exit status, with its output in `output`.
int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    // Standard error is merged into the pipe, so a failed start reports its reason in the output.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // The status pclose reports for the command; zero when the command succeeded.
    return pclose(pipe);
}

std::string MakeTempFolder(const char* pattern) {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the returned string
    // names the folder it made.
    std::string path = (std::filesystem::temp_directory_path() / pattern).string();
    if (!mkdtemp(path.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return path;
}

std::string PgTestScript() {
    const char* source = std::getenv("TRACTVIEW_SOURCE_DIR");
    // The environment variable overrides the compile-time default source folder.
    return std::string(source ? source : LINKTAB_DEFAULT_SOURCE_DIR) + "/scripts/pgtest";
}

}  // namespace

std::string DriverName(Driver driver) {
    return driver == Driver::SQLite ? "SQLite" : "PostgreSQL";
}

std::string Dialect::BinaryLiteral(const std::string& hex) const {
    // The dialect is told by its address: only kSqliteDialect gets the X'..' form, and every other
    // dialect gets decode(..., 'hex').
    if (this == &kSqliteDialect)
        return "X'" + hex + "'";
    return "decode('" + hex + "', 'hex')";
}

TestSources& TestSources::Get() {
    // A function-local static: made on the first Get and destroyed at program exit, so its cleanup
    // runs after every test.
    static TestSources sources;
    return sources;
}

TestSources::TestSources() {
    m_folder = MakeTempFolder("linktab-XXXXXX");
    // The process id keeps apart the databases of test programs that share one server.
    m_pgDatabase = "linktab_" + std::to_string(getpid());
    m_pgFolder = LINKTAB_SHARED_PG_DIR;
    WriteIniFiles();
    // Both variables are set right after the files are written and before any test connects, so
    // the driver manager reads only these sources.
    setenv("ODBCSYSINI", m_folder.c_str(), 1);
    setenv("ODBCINI", (m_folder + "/odbc.ini").c_str(), 1);
}

// Uses the server CTest started for the whole room when it runs; otherwise
// starts one for this program. Either way the program gets a database of its own.
void TestSources::StartPostgres() {
    // Set first so a failed start is never retried; Unavailable then keeps returning the stored
    // reason.
    m_pgStarted = true;
    // A postmaster.pid in the shared folder is taken to mean that the shared server is running.
    if (!std::filesystem::exists(m_pgFolder + "/data/postmaster.pid")) {
        std::string output;
        m_pgFolder = MakeTempFolder("linktab-pg-XXXXXX");
        // The pg sources name m_pgFolder as their server, so the ini files must be written again
        // once it points to the private folder.
        WriteIniFiles();
        if (RunCommand(PgTestScript() + " start " + m_pgFolder, output) != 0) {
            m_pgUnavailable = "the PostgreSQL test server did not start: " + output;
            return;
        }
        // Only a server this process started is stopped and removed in the destructor.
        m_ownServer = true;
    }
    std::string error;
    // Goes through the admin source, because the test database does not exist yet.
    if (!Run(Dsn(Driver::PostgreSQL, "admin"), {"CREATE DATABASE " + m_pgDatabase}, error)) {
        m_pgUnavailable = "cannot make the test database: " + error;
        return;
    }
    // The role is shared by every test program on the server: it may exist already.
    Run(Dsn(Driver::PostgreSQL, "admin"),
        {std::string("CREATE ROLE ") + kReaderUser + " LOGIN PASSWORD '" + kReaderPassword + "'"},
        error);
}

TestSources::~TestSources() {
    std::string ignored;
    // Drops the database only if it was made; WITH (FORCE) ends any sessions still connected to
    // it.
    if (m_pgStarted && m_pgUnavailable.empty())
        Run(Dsn(Driver::PostgreSQL, "admin"),
            {"DROP DATABASE IF EXISTS " + m_pgDatabase + " WITH (FORCE)"}, ignored);
    if (m_ownServer)
        RunCommand(PgTestScript() + " stop " + m_pgFolder, ignored);
    std::error_code error;
    // The error_code overload keeps the destructor from throwing during program exit.
    std::filesystem::remove_all(m_folder, error);
    if (m_ownServer)
        std::filesystem::remove_all(m_pgFolder, error);
}

void TestSources::WriteIniFiles() {
    std::ofstream(m_folder + "/odbcinst.ini")
        << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
        << "[PostgreSQL]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n";
    std::ofstream ini(m_folder + "/odbc.ini");
    ini << "[lite]\nDriver=SQLite3\nDatabase=" << m_folder << "/test.db\n";
    auto postgres = [&](const std::string& name, const std::string& database,
                        const std::string& extra) {
        // A folder path as the server name makes the PostgreSQL client connect through the socket
        // in that folder.
        ini << "[" << name << "]\nDriver=PostgreSQL\nServername=" << m_pgFolder
            << "\nPort=55432\nDatabase=" << database << "\nUsername=postgres\nBoolsAsChar=0\n"
            << extra;
    };
    postgres("pg", m_pgDatabase, "");
    postgres("pg_admin", "postgres", "");
    postgres("pg_readonly", m_pgDatabase, "ReadOnly=1\n");
    // Fetches rows from the server through a cursor, two at a time.
    postgres("pg_fetch", m_pgDatabase, "UseDeclareFetch=1\nFetch=2\n");
}

const std::string& TestSources::Unavailable(Driver driver) {
    static const std::string none;
    // SQLite needs no server, so it is always available; a static empty string gives a reference
    // that outlives the call.
    if (driver == Driver::SQLite)
        return none;
    if (!m_pgStarted)
        StartPostgres();
    return m_pgUnavailable;
}

const Dialect& TestSources::DialectOf(Driver driver) const {
    return driver == Driver::SQLite ? kSqliteDialect : kPostgresDialect;
}

std::string TestSources::Dsn(Driver driver, const std::string& variant) const {
    std::string name = driver == Driver::SQLite ? "lite" : "pg";
    // Driver PostgreSQL with variant "readonly" gives "pg_readonly"; an empty variant gives the
    // bare "lite" or "pg".
    return variant.empty() ? name : name + "_" + variant;
}

bool TestSources::Run(const std::string& dsn, const std::vector<std::string>& statements,
                      std::string& error, const std::string& user,
                      const std::string& password) const {
    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC connection = SQL_NULL_HDBC;
    if (SQLAllocEnv(&environment) != SQL_SUCCESS) {
        error = "no ODBC environment";
        return false;
    }
    bool ok = SQLAllocConnect(environment, &connection) == SQL_SUCCESS;
    bool connected = false;
    if (ok) {
        SQLRETURN result = SQLConnect(connection, Text(dsn), SQL_NTS, Text(user), SQL_NTS,
                                      Text(password), SQL_NTS);
        // SQL_SUCCEEDED also accepts SQL_SUCCESS_WITH_INFO.
        connected = ok = SQL_SUCCEEDED(result);
        if (!ok)
            error = "cannot connect to " + dsn + ": " +
                    Diagnostics(environment, connection, SQL_NULL_HSTMT);
    }
    // Stops at the first statement that fails; the statements after it never run.
    for (std::size_t i = 0; ok && i < statements.size(); ++i) {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        SQLAllocStmt(connection, &statement);
        SQLRETURN result = SQLExecDirect(statement, Text(statements[i]), SQL_NTS);
        // SQL_NO_DATA counts as success, since some statements that touch no rows return it.
        if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA) {
            error = statements[i].substr(0, 200) + ": " +
                    Diagnostics(environment, connection, statement);
            ok = false;
        }
        // Each statement handle is freed before the next one is allocated.
        SQLFreeStmt(statement, SQL_DROP);
    }
    // Handles are released in reverse order of allocation: disconnect, then the connection, then
    // the environment.
    if (connected)
        SQLDisconnect(connection);
    if (connection != SQL_NULL_HDBC)
        SQLFreeConnect(connection);
    SQLFreeEnv(environment);
    return ok;
}

bool TestSources::DropServerSessions(std::string& error) const {
    // Runs on the admin source, so the session running this query is on another database and is
    // not ended by it.
    return Run(Dsn(Driver::PostgreSQL, "admin"),
               {"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                m_pgDatabase + "'"},
               error);
}

}  // namespace linktab_test
