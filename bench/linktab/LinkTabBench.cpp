#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "plugins/linktab/SqlTable.h"

namespace {

constexpr int kRows = 20000;

SQLCHAR* Text(const std::string& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// A SQLite data source "bench" with the table parcels (name key, area, lots,
// note) of kRows rows, in a temporary folder removed at exit.
class BenchSource {
  public:
    BenchSource() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "linktab-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_folder = pattern;
        std::ofstream(m_folder + "/odbcinst.ini")
            << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
        std::ofstream(m_folder + "/odbc.ini")
            << "[bench]\nDriver=SQLite3\nDatabase=" << m_folder << "/bench.db\n";
        setenv("ODBCSYSINI", m_folder.c_str(), 1);
        setenv("ODBCINI", (m_folder + "/odbc.ini").c_str(), 1);
        PlainConnection db;
        db.Run(
            "CREATE TABLE parcels (name VARCHAR(20) PRIMARY KEY, area DOUBLE, lots INTEGER, "
            "note VARCHAR(80))");
        db.Run("BEGIN");
        for (int i = 0; i < kRows; ++i)
            db.Run("INSERT INTO parcels VALUES ('P" + std::to_string(i) + "', " +
                   std::to_string(i * 1.25) + ", " + std::to_string(i) + ", 'parcel note " +
                   std::to_string(i) + "')");
        db.Run("COMMIT");
    }
    ~BenchSource() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // A connection of the benchmark's own, for the plain fetch loop.
    class PlainConnection {
      public:
        PlainConnection() {
            SQLAllocEnv(&m_environment);
            SQLAllocConnect(m_environment, &m_connection);
            SQLCHAR empty[] = "";
            if (!SQL_SUCCEEDED(SQLConnect(m_connection, Text("bench"), SQL_NTS, empty, SQL_NTS,
                                          empty, SQL_NTS)))
                std::abort();
        }
        ~PlainConnection() {
            SQLDisconnect(m_connection);
            SQLFreeConnect(m_connection);
            SQLFreeEnv(m_environment);
        }
        void Run(const std::string& sql) {
            SQLHSTMT statement;
            SQLAllocStmt(m_connection, &statement);
            SQLExecDirect(statement, Text(sql), SQL_NTS);
            SQLFreeStmt(statement, SQL_DROP);
        }
        SQLHDBC Get() const { return m_connection; }

      private:
        SQLHENV m_environment = SQL_NULL_HENV;
        SQLHDBC m_connection = SQL_NULL_HDBC;
    };

  private:
    std::string m_folder;
};

BenchSource& Source() {
    static BenchSource source;
    return source;
}

// The same reads as the record set: every column of every row by SQLGetData.
void BM_PlainOdbcScan(benchmark::State& state) {
    Source();
    BenchSource::PlainConnection db;
    for (auto _ : state) {
        SQLHSTMT statement;
        SQLAllocStmt(db.Get(), &statement);
        SQLExecDirect(statement, Text("SELECT name, area, lots, note FROM parcels"), SQL_NTS);
        long rows = 0;
        while (SQL_SUCCEEDED(SQLFetch(statement))) {
            char name[21], note[81];
            double area;
            SQLINTEGER lots;
            SQLLEN indicator;
            SQLGetData(statement, 1, SQL_C_CHAR, name, sizeof name, &indicator);
            SQLGetData(statement, 2, SQL_C_DOUBLE, &area, sizeof area, &indicator);
            SQLGetData(statement, 3, SQL_C_SLONG, &lots, sizeof lots, &indicator);
            SQLGetData(statement, 4, SQL_C_CHAR, note, sizeof note, &indicator);
            benchmark::DoNotOptimize(area);
            ++rows;
        }
        SQLFreeStmt(statement, SQL_DROP);
        if (rows != kRows)
            state.SkipWithError("the plain loop missed rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainOdbcScan)->Unit(benchmark::kMillisecond);

void BM_RecordSetScan(benchmark::State& state) {
    Source();
    SqlTable table("", "", "bench", "parcels");
    const char* columns[] = {"name", "area", "lots", "note"};
    for (auto _ : state) {
        std::unique_ptr<ERecordSet> rows = table.CreateRecordSet("", nullptr);
        long count = 0;
        for (bool more = !rows->IsEOF(); more; more = rows->MoveNext()) {
            for (const char* column : columns)
                benchmark::DoNotOptimize(rows->GetFieldValue(column));
            ++count;
        }
        if (count != kRows)
            state.SkipWithError("the record set missed rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RecordSetScan)->Unit(benchmark::kMillisecond);

// Look-ups of the same few keys, all answered by the row cache after the first.
void BM_KeyLookupCacheHits(benchmark::State& state) {
    Source();
    SqlTable table("", "", "bench", "parcels");
    table.SetKeyField("name");
    EDBValue value;
    long i = 0;
    for (auto _ : state) {
        table.QueryValue("area", EDBValue::String("P" + std::to_string(i++ % 10)), value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_KeyLookupCacheHits);

// Look-ups of keys never asked before, each going to the database.
void BM_KeyLookupCacheMisses(benchmark::State& state) {
    Source();
    SqlTable table("", "", "bench", "parcels");
    table.SetKeyField("name");
    EDBValue value;
    long i = 0;
    for (auto _ : state) {
        table.QueryValue("area", EDBValue::String("P" + std::to_string(i++ % kRows)), value);
        benchmark::DoNotOptimize(value);
        if (i % kRows == 0)
            table.ClearCache();
    }
}
BENCHMARK(BM_KeyLookupCacheMisses);

}  // namespace

BENCHMARK_MAIN();
