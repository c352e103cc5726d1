#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "plugins/linktab/SqlTable.h"

namespace {

// Enough rows that one scan takes a few hundred milliseconds, well above the
// swings of a shared machine.
constexpr int kRows = 200000;
// Scans of each kind in the interleaved comparison.
constexpr int kComparisonRounds = 25;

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
long PlainScan(SQLHDBC connection) {
    SQLHSTMT statement;
    SQLAllocStmt(connection, &statement);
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
    return rows;
}

long RecordSetScan(SqlTable& table) {
    // Names as callers hold them.
    static const std::string columns[] = {"name", "area", "lots", "note"};
    std::unique_ptr<ERecordSet> rows = table.CreateRecordSet("", nullptr);
    long count = 0;
    for (bool more = !rows->IsEOF(); more; more = rows->MoveNext()) {
        for (const std::string& column : columns)
            benchmark::DoNotOptimize(rows->GetFieldValue(column));
        ++count;
    }
    return count;
}

void BM_PlainOdbcScan(benchmark::State& state) {
    Source();
    BenchSource::PlainConnection db;
    for (auto _ : state) {
        if (PlainScan(db.Get()) != kRows)
            state.SkipWithError("the plain loop missed rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainOdbcScan)->Unit(benchmark::kMillisecond);

void BM_RecordSetScan(benchmark::State& state) {
    Source();
    SqlTable table("", "", "bench", "parcels");
    for (auto _ : state) {
        if (RecordSetScan(table) != kRows)
            state.SkipWithError("the record set missed rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RecordSetScan)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The two scans taken in turns (each round starting with the other), so that a
// change in the machine's load falls on both alike; the ratio is of the medians.
void CompareScans() {
    Source();
    BenchSource::PlainConnection db;
    SqlTable table("", "", "bench", "parcels");
    // Processor time of this thread: on a machine shared with other work, the wall
    // clock mostly measures the waits for a processor.
    auto seconds = [](auto&& scan) {
        const double start = ThreadSeconds();
        if (scan() != kRows)
            std::abort();
        return ThreadSeconds() - start;
    };
    std::vector<double> plain, recordSet, pairRatios;
    seconds([&] { return PlainScan(db.Get()); });  // warms the page cache
    for (int round = 0; round < kComparisonRounds; ++round) {
        double p = 0, r = 0;
        if (round % 2 == 0) {
            p = seconds([&] { return PlainScan(db.Get()); });
            r = seconds([&] { return RecordSetScan(table); });
        } else {
            r = seconds([&] { return RecordSetScan(table); });
            p = seconds([&] { return PlainScan(db.Get()); });
        }
        plain.push_back(p);
        recordSet.push_back(r);
        pairRatios.push_back(r / p);
    }
    // Other work on the machine only ever adds time, so the fastest scan of each
    // kind is the steadiest figure of its own cost; the medians are shown beside.
    const double fastestPlain = *std::min_element(plain.begin(), plain.end());
    const double fastestRecordSet = *std::min_element(recordSet.begin(), recordSet.end());
    const double ratio = fastestRecordSet / fastestPlain;
    std::printf(
        "Full scan of %d rows, %d interleaved rounds, processor time: plain fetch loop "
        "fastest %.1f ms (median %.1f), record set fastest %.1f ms (median %.1f)\n"
        "  record set / plain: %.3f of the fastest, %.3f of the medians, per-round ratios "
        "from %.3f to %.3f: %s the goal of 1.1\n\n",
        kRows, kComparisonRounds, fastestPlain * 1000, Median(plain) * 1000,
        fastestRecordSet * 1000, Median(recordSet) * 1000, ratio,
        Median(recordSet) / Median(plain),
        *std::min_element(pairRatios.begin(), pairRatios.end()),
        *std::max_element(pairRatios.begin(), pairRatios.end()), ratio <= 1.1 ? "within" : "beyond");
    std::fflush(stdout);
}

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

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CompareScans();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
