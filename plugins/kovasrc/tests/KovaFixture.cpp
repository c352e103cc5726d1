/*
 * Finds or starts a PostgreSQL server for the kovasrc tests, runs shell commands and SQL against
 * it, and provides a fixture that loads the plug-in's factory and opens the default workspace.
 * Start runs at most once, on the first call of Unavailable or SocketDir. It either reuses a
 * shared server whose folder holds a port file, or starts one in a new temporary folder. A global
 * gtest environment stops the server after all tests, but only when this process started it, and
 * KovaTest::SetUp skips every test while the server is unavailable.
 */
#include "plugins/kovasrc/tests/KovaFixture.h"

#include <libpq-fe.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" Factory* DllLoadFactory();

namespace kovasrc_test {

// Reads the command's whole standard output in 512-byte pieces. Answers -1 when popen fails, else
// what pclose answers, where zero means success.
int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    return pclose(pipe);
}

std::string SourceDir() {
    const char* source = std::getenv("TRACTVIEW_SOURCE_DIR");
    // Falls back to the build-time default when the variable is unset.
    return source ? source : KOVASRC_DEFAULT_SOURCE_DIR;
}

std::string BinDir() {
    const char* binary = std::getenv("TRACTVIEW_BINARY_DIR");
    // Without TRACTVIEW_BINARY_DIR this is "./bin", relative to the working directory.
    return std::string(binary ? binary : ".") + "/bin";
}

std::string PluginLibrary() {
    const std::string name = kKovaFileName;
    // Drops the last four characters, so the name must end in a four-character extension such as
    // ".dll".
    return BinDir() + "/lib" + name.substr(0, name.size() - 4) + ".so";
}

namespace {

// Wraps text in single quotes and turns each quote inside into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Answers an empty string when the file cannot be opened.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int RunDsInfo(const std::vector<std::string>& args, const std::string& registryDir,
              const std::string& workDir, std::string& out, std::string& err) {
    // Output passes through files rather than a pipe, which keeps standard output and errors
    // apart. Each run overwrites the files of the previous run.
    const std::string outPath = workDir + "/dsinfo.out";
    const std::string errPath = workDir + "/dsinfo.err";
    // The registry folder is set only in the child's environment, so this process's own
    // environment is untouched.
    std::string command = "TRACTVIEW_REGISTRY_DIR=" + ShellQuote(registryDir) + " " +
                          ShellQuote(BinDir() + "/dsinfo") + " --program-dir " +
                          ShellQuote(BinDir());
    for (const std::string& arg : args)
        command += " " + ShellQuote(arg);
    command += " >" + ShellQuote(outPath) + " 2>" + ShellQuote(errPath);
    const int status = std::system(command.c_str());
    out = ReadFile(outPath);
    err = ReadFile(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::string gUnavailable;
// The socket folder of the server in use, shared or started here.
std::string gDir;
// True only when Start launched the server itself, so TearDown never stops a shared one.
bool gOwnServer = false;

void Start() {
    // Runs once per process: a failed start is not retried, and its reason stays in gUnavailable.
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    // A port file marks a server that is already running for the whole test run; it is reused and
    // never stopped here.
    if (std::filesystem::exists(std::string(KOVASRC_SHARED_PG_DIR) + "/port")) {
        gDir = KOVASRC_SHARED_PG_DIR;
        return;
    }
    // mkdtemp replaces the six Xs in place, so pattern then holds the new folder's path.
    char pattern[] = "/tmp/kovasrc-XXXXXX";
    if (!mkdtemp(pattern)) {
        gUnavailable = "could not make a folder for the test server";
        return;
    }
    gDir = pattern;
    const char* data = std::getenv("TRACTVIEW_TESTDATA");
    std::string output;
    // Errors are merged into the output so that a failed start reports the script's own messages.
    if (RunCommand(SourceDir() + "/plugins/kovasrc/tests/kovasrc-testdb " + gDir + " " +
                       SourceDir() + " '" + (data ? data : "") + "' 2>&1",
                   output) != 0) {
        gUnavailable = "the PostgreSQL test server did not start: " + output;
        return;
    }
    gOwnServer = true;
}

class ServerEnvironment : public testing::Environment {
  public:
    void TearDown() override {
        if (gOwnServer) {
            std::string ignored;
            RunCommand(SourceDir() + "/scripts/pgtest stop " + gDir + " 2>&1", ignored);
        }
    }
};

// Registered during static initialisation, before the tests run; gtest owns the environment and
// calls TearDown once after all tests.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

const std::string& Unavailable() {
    Start();
    return gUnavailable;
}

const std::string& SocketDir() {
    Start();
    return gDir;
}

std::string DatabaseString() {
    return "55432:postgres";
}

std::vector<std::string> SqlColumn(const std::string& statement, const std::string& socketDir) {
    // A host beginning with a slash makes libpq connect through the Unix socket in that folder.
    const std::string conninfo = "host=" + socketDir + " port=55432 user=postgres dbname=postgres";
    PGconn* pg = PQconnectdb(conninfo.c_str());
    PGresult* r = PQexec(pg, statement.c_str());
    std::vector<std::string> values;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        for (int row = 0; row < PQntuples(r); ++row)
            values.push_back(PQgetvalue(r, row, 0));
    }
    // A statement that returns no rows still passes. Any other status fails the calling test, but
    // the function still cleans up and returns.
    EXPECT_TRUE(PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK)
        << PQerrorMessage(pg);
    PQclear(r);
    PQfinish(pg);
    return values;
}

std::string Sql(const std::string& statement) {
    std::vector<std::string> values = SqlColumn(statement);
    return values.empty() ? std::string() : values.front();
}

bool HasRealData() {
    // to_regclass gives NULL for a missing table, and libpq writes a true boolean as "t".
    return Sql("SELECT to_regclass('deposits') IS NOT NULL") == "t";
}

void KovaTest::SetUp() {
    // GTEST_SKIP only leaves SetUp, so derived fixtures must check IsSkipped before using the
    // members.
    if (!Unavailable().empty())
        GTEST_SKIP() << Unavailable();
    // The exported entry point answers the base Factory, which is cast to the data source factory.
    factory.reset(static_cast<EDataSourceFactory*>(DllLoadFactory()));
    source = Connect();
    ASSERT_TRUE(source) << "m_lastError " << EDataSourceFactory::m_lastError;
    workspace = source->OpenWorkspace("Default");
}

std::unique_ptr<EDataSource> KovaTest::Connect(const std::string& user,
                                               const std::string& password) {
    // The server string is the plug-in's prefix followed by the socket folder; the port and
    // database come from DatabaseString.
    return factory->CreateDataSource(kKovaServerPrefix + SocketDir(), user, password,
                                     DatabaseString());
}

std::unique_ptr<EKovaTable> KovaTest::OpenLayer(const std::string& name) {
    std::unique_ptr<ETable> table = workspace->OpenTable(name);
    // Relies on this plug-in's workspace handing out EKovaTable objects. A table that failed to
    // open is still returned, so callers test IsOpen.
    return std::unique_ptr<EKovaTable>(static_cast<EKovaTable*>(table.release()));
}

std::vector<std::string> KovaTest::Column(ERecordSet& set, const std::string& field) {
    std::vector<std::string> values;
    // A set answers MoveNext true once more as it steps onto EOF, so IsEOF must be checked too, or
    // a value would be read past the last record.
    for (bool more = set.MoveFirst(); more && !set.IsEOF(); more = set.MoveNext())
        values.push_back(set.GetFieldValue(field).GetString());
    return values;
}

std::vector<long> KovaTest::Ids(ERecordSet& set) {
    std::vector<long> ids;
    for (bool more = set.MoveFirst(); more && !set.IsEOF(); more = set.MoveNext())
        ids.push_back(set.GetKeyValue().GetInteger());
    // Sorting frees tests from the server's row order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace kovasrc_test
