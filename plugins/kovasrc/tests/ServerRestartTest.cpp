// A server restarted under open connections: the record set reading at the
// time fails and says why, and a new connection works. The test runs its own
// server so that restarting it disturbs no other test.
#include "platform/testsupport/TempFolder.h"
#include "plugins/kovasrc/tests/KovaFixture.h"

extern "C" Factory* DllLoadFactory();

namespace kovasrc_test {
namespace {

constexpr long kRows = 3000;  // more than the first batch a cursor fetches

class OwnServer {
  public:
    OwnServer() {
        std::string output;
        // pgtest makes the empty folder the server's own and removes it at stop.
        if (RunCommand(Script() + " start " + m_folder.str() + " 2>&1", output) == 0)
            m_dir = m_folder.str();
        else
            m_reason = "the PostgreSQL test server did not start: " + output;
    }
    ~OwnServer() {
        std::string ignored;
        if (!m_dir.empty())
            RunCommand(Script() + " stop " + m_dir + " 2>&1", ignored);
    }
    bool Restart() {
        std::string output;
        return RunCommand(Script() + " restart " + m_dir + " 2>&1", output) == 0;
    }
    const std::string& dir() const { return m_dir; }
    const std::string& reason() const { return m_reason; }

  private:
    static std::string Script() { return SourceDir() + "/scripts/pgtest"; }

    tractview::test_support::TempFolder m_folder{"kovasrc-restart"};
    std::string m_dir;
    std::string m_reason;
};

struct Session {
    std::unique_ptr<EDataSource> source;
    std::unique_ptr<EWorkspace> workspace;
    std::unique_ptr<ETable> table;

    void Close() { table.reset(), workspace.reset(), source.reset(); }
};

Session Open(EDataSourceFactory& factory, const std::string& dir) {
    Session session;
    session.source =
        factory.CreateDataSource(kKovaServerPrefix + dir, "postgres", "", "55432:postgres");
    if (session.source) {
        session.workspace = session.source->OpenWorkspace("Default");
        session.table = session.workspace->OpenTable("points.shape.Points");
    }
    return session;
}

long CountAll(ERecordSet& set) {
    long count = 0;
    for (bool more = set.MoveFirst(); more && !set.IsEOF(); more = set.MoveNext())
        ++count;
    return set.IsEOF() && set.GetNumRecords() == count ? count : -1;
}

TEST(KovaServerRestartTest, StreamFailsClearlyAndANewConnectionWorks) {
    OwnServer server;
    if (server.dir().empty())
        GTEST_SKIP() << server.reason();
    SqlColumn(
        "CREATE TABLE points (id serial PRIMARY KEY, shape geometry(Point, 4326));"
        "INSERT INTO points (shape) SELECT ST_SetSRID(ST_MakePoint(n, n), 4326)"
        " FROM generate_series(1, " +
            std::to_string(kRows) + ") n",
        server.dir());
    std::unique_ptr<EDataSourceFactory> factory(static_cast<EDataSourceFactory*>(DllLoadFactory()));
    Session before = Open(*factory, server.dir());
    ASSERT_TRUE(before.table && before.table->IsOpen());
    std::unique_ptr<ERecordSet> reading = before.table->CreateRecordSet("", nullptr);
    ASSERT_TRUE(reading && reading->IsBOF());

    ASSERT_TRUE(server.Restart());
    long read = 1;
    while (reading->MoveNext() && !reading->IsEOF())
        ++read;
    EXPECT_LT(read, kRows);
    EXPECT_TRUE(reading->IsEOF());            // the error state
    EXPECT_EQ(reading->GetNumRecords(), -1);  // the end was never reached
    EXPECT_FALSE(reading->MoveNext());
    EXPECT_FALSE(reading->MoveFirst());
    EXPECT_FALSE(reading->GetShape());
    EXPECT_TRUE(reading->GetFieldValue("FeatureId").IsNull());
    EXPECT_EQ(EDataSourceFactory::m_lastError, KV_CONNECTION_LOST);
    long code = 0, extended = 0;
    std::string message, sqlMessage;
    before.source->QueryExtendedErrorInfo(code, extended, message, sqlMessage);
    EXPECT_EQ(code, KV_CONNECTION_LOST);
    EXPECT_FALSE(message.empty());

    // A new record set on the lost connection reports as well.
    std::unique_ptr<ERecordSet> again = before.table->CreateRecordSet("", nullptr);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsEOF());
    EXPECT_FALSE(again->MoveNext());

    // A data source asked for while the lost one still lives gets a new connection.
    Session during = Open(*factory, server.dir());
    ASSERT_TRUE(during.table && during.table->IsOpen()) << EDataSourceFactory::m_lastError;
    EXPECT_NE(during.source->GetConnectionHandle(), before.source->GetConnectionHandle());
    std::unique_ptr<ERecordSet> fresh = during.table->CreateRecordSet("", nullptr);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(CountAll(*fresh), kRows);

    // Once the lost connection is let go, connecting anew works as at first.
    reading.reset(), again.reset(), fresh.reset();
    before.Close(), during.Close();
    Session after = Open(*factory, server.dir());
    ASSERT_TRUE(after.table && after.table->IsOpen()) << EDataSourceFactory::m_lastError;
    std::unique_ptr<ERecordSet> all = after.table->CreateRecordSet("", nullptr);
    ASSERT_TRUE(all);
    EXPECT_EQ(CountAll(*all), kRows);
}

}  // namespace
}  // namespace kovasrc_test
