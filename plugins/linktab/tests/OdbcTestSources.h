// ODBC data sources the tests define for themselves: a SQLite database file
// and a database on a throw-away PostgreSQL server, described in a temporary
// odbcinst.ini/odbc.ini that ODBCSYSINI and ODBCINI point the driver manager to.
#pragma once

#include <string>
#include <vector>

namespace linktab_test {

enum class Driver { SQLite, PostgreSQL };

std::string DriverName(Driver driver);

// The column types and literals that differ between the two databases.
struct Dialect {
    const char* doubleType;
    const char* bitType;
    const char* binaryType;
    const char* trueLiteral;
    const char* falseLiteral;
    // An SQL literal of the bytes given as hexadecimal digits.
    std::string BinaryLiteral(const std::string& hex) const;
};

class TestSources {
  public:
    // The process-wide sources, made on first use.
    static TestSources& Get();

    // Empty when the driver's data source can be used; else why not. The
    // first question about PostgreSQL makes its test database.
    const std::string& Unavailable(Driver driver);
    const Dialect& DialectOf(Driver driver) const;

    // Data source names. Variants of PostgreSQL: "readonly" (the source says
    // it is read-only), "fetch" (rows are fetched from the server two at a
    // time, so a scan keeps talking to it) and "admin" (the server's own
    // database). Any other variant names a source that is not defined.
    std::string Dsn(Driver driver, const std::string& variant = {}) const;
    // A role with a password that may log in to the PostgreSQL database.
    static constexpr const char* kReaderUser = "linktab_reader";
    static constexpr const char* kReaderPassword = "secret word";

    // Runs statements on the source one by one through a connection of the
    // test's own; false with `error` at the first that fails.
    bool Run(const std::string& dsn, const std::vector<std::string>& statements, std::string& error,
             const std::string& user = {}, const std::string& password = {}) const;
    // Ends every server session on the test database but the test's own ones.
    bool DropServerSessions(std::string& error) const;

    ~TestSources();
    TestSources(const TestSources&) = delete;
    TestSources& operator=(const TestSources&) = delete;

  private:
    TestSources();
    void StartPostgres();
    void WriteIniFiles();

    std::string m_folder;
    std::string m_pgFolder;    // the server's folder
    bool m_pgStarted = false;  // StartPostgres has run
    bool m_ownServer = false;  // started by this process, stopped by it
    std::string m_pgDatabase;
    std::string m_pgUnavailable;
};

}  // namespace linktab_test
