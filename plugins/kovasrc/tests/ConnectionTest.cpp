// Factory rules, shared connections and the error record.
#include <algorithm>

#include "plugins/kovasrc/tests/KovaFixture.h"

extern "C" Factory* DllLoadFactory();

namespace kovasrc_test {
namespace {

#if KOVACLIENT_RELEASE >= 80
// A server prefix that this build's factory must reject.
constexpr char kOtherPrefix[] = "Kova30:";
#else
constexpr char kOtherPrefix[] = "Kova80:";
#endif

// CanConnect never contacts the server, so any host is accepted when the strings pass.
TEST(KovaFactoryTest, CanConnectChecksTheStringsOnly) {
    std::unique_ptr<EDataSourceFactory> factory(static_cast<EDataSourceFactory*>(DllLoadFactory()));
    const std::string own = kKovaServerPrefix;
    struct Case {
        std::string server, user, database;
        bool accepted;
    } cases[] = {
        {own + "nowhere", "u", "5432:db", true},
        {"kOvA" + own.substr(4) + "h", "u", "db", true},  // prefix without regard to case
        {kOtherPrefix + std::string("h"), "u", "db", false},
        {"", "u", "db", false},
        {own.substr(0, 6), "u", "db", false},  // no colon
        {own + "h", "", "db", false},
        {own + "h", "u", "", false},
    };
    for (const Case& c : cases) {
        // Setting 99 first proves that CanConnect overwrites the last error on both outcomes.
        EDataSourceFactory::m_lastError = 99;
        EXPECT_EQ(factory->CanConnect(c.server, c.user, "", c.database), c.accepted) << c.server;
        EXPECT_EQ(EDataSourceFactory::m_lastError, c.accepted ? 0 : 5) << c.server;
    }
    EDataSourceFactory::m_lastError = 0;
    // A foreign prefix makes CreateDataSource give null without setting the last error.
    EXPECT_FALSE(factory->CreateDataSource(kOtherPrefix + std::string("h"), "u", "", "db"));
    EXPECT_EQ(EDataSourceFactory::m_lastError, 0);
}

TEST_F(KovaTest, SameHostDatabaseAndUserShareOneConnection) {
    // The user name differs only in case, which still matches, so the same connection is shared.
    std::unique_ptr<EDataSource> second = Connect("POSTGRES");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetConnectionHandle(), source->GetConnectionHandle());
    // A different user gets a connection of its own.
    std::unique_ptr<EDataSource> other = Connect("reader", "secret");
    ASSERT_TRUE(other);
    EXPECT_NE(other->GetConnectionHandle(), source->GetConnectionHandle());

    workspace.reset();
    // The second source still lists tables after the first source and its workspace are destroyed.
    source.reset();  // the second keeps the connection alive
    std::vector<std::string> names;
    EXPECT_TRUE(second->OpenWorkspace("Default")->GetTableNames(names, nullptr));
    EXPECT_FALSE(names.empty());
}

// Tables and record sets hold the connection themselves; a data source that
// is gone no longer offers its connection to new ones.
TEST_F(KovaTest, TablesAndRecordSetsOutliveTheirDataSource) {
    std::unique_ptr<EKovaTable> roads = OpenLayer("owner.roads.shape.Lines");
    ASSERT_TRUE(roads->IsOpen());
    std::unique_ptr<ERecordSet> set = roads->CreateRecordSet("", nullptr);
    ASSERT_TRUE(set && set->IsBOF());
    workspace.reset();
    source.reset();
    // The set starts on the first row, so this move lands on the second row, "Side".
    EXPECT_TRUE(set->MoveNext());
    EXPECT_EQ(set->GetFieldValue("label").GetString(), "Side");
    // A new record set from the same table still reads both rows.
    EXPECT_EQ(Column(*roads->CreateRecordSet("", nullptr), "label"),
              (std::vector<std::string>{"Main", "Side"}));

    std::unique_ptr<EDataSource> next = Connect();
    ASSERT_TRUE(next);
    // The destroyed source's slot is null, so the new source opens its own connection.
    EXPECT_NE(next->GetConnectionHandle(), roads->GetConnection()->GetHandle());
    // Only the table and the first record set hold it, since the second record set was temporary
    // and has been released.
    EXPECT_EQ(roads->GetConnection()->GetUseCount(), 2);  // the table and its record set
}

TEST_F(KovaTest, DataSourcesMayOutliveTheirFactory) {
    // The source list outlives the factory, so the workspace keeps working.
    factory.reset();
    std::vector<std::string> names;
    EXPECT_TRUE(workspace->GetTableNames(names, nullptr));
}

TEST_F(KovaTest, DatabaseStringWithoutColonNamesTheInstance) {
    // The user's default database, named like the user, is used.
    std::unique_ptr<EDataSource> plain =
        factory->CreateDataSource(kKovaServerPrefix + SocketDir(), "postgres", "", "55432");
    ASSERT_TRUE(plain) << EDataSourceFactory::m_lastError;
    EXPECT_NE(plain->GetConnectionHandle(), source->GetConnectionHandle());
    std::unique_ptr<EDataSource> wrongPort =
        factory->CreateDataSource(kKovaServerPrefix + SocketDir(), "reader", "secret", "1");
    EXPECT_FALSE(wrongPort);
    EXPECT_EQ(EDataSourceFactory::m_lastError, KV_SERVER_UNREACHABLE);
}

TEST_F(KovaTest, RefusedLoginLeavesTheServerCode) {
    EXPECT_FALSE(Connect("reader", "wrong"));
    EXPECT_EQ(EDataSourceFactory::m_lastError, KV_LOGIN_REFUSED);
}

TEST_F(KovaTest, ExtendedErrorRecordTellsAndClears) {
    std::unique_ptr<EKovaTable> missing = OpenLayer("no_such_table.geom.Points");
    EXPECT_FALSE(missing->IsOpen());
    // Opening a missing layer leaves a negative code in the factory's last error.
    EXPECT_LT(EDataSourceFactory::m_lastError, 0);
    long code = 0, ext = 0;
    std::string message, sqlMessage;
    source->QueryExtendedErrorInfo(code, ext, message, sqlMessage);
    EXPECT_LT(code, 0);
    EXPECT_FALSE(message.empty());
    // Clearing resets the connection's record and the factory's last error together.
    source->ClearExtendedErrorInfo();
    source->QueryExtendedErrorInfo(code, ext, message, sqlMessage);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(EDataSourceFactory::m_lastError, 0);
}

// The database's message is kept up to the length the build's error record has.
TEST_F(KovaTest, ServerMessagesKeepTheBuildsLength) {
    // A 700-character value that cannot be cast makes the server answer with a data error.
    const std::string value(700, 'x');
    std::unique_ptr<ERecordSet> set =
        OpenLayer("owner.roads.shape.Lines")
            ->CreateRecordSet("id = CAST('" + value + "' AS integer)", nullptr);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->IsEOF());
    long code = 0, ext = 0;
    std::string message, sqlMessage;
    source->QueryExtendedErrorInfo(code, ext, message, sqlMessage);
    EXPECT_EQ(code, KV_DATA_ERROR);
    EXPECT_NE(sqlMessage.find("invalid input syntax for type integer"), std::string::npos);
#if KOVACLIENT_RELEASE >= 80
    EXPECT_NE(sqlMessage.find(value), std::string::npos) << sqlMessage.size();
#else
    // An older client release cuts the SQL message short, to at most 511 characters.
    EXPECT_LE(sqlMessage.size(), 511u);
    EXPECT_GT(sqlMessage.size(), 400u);
#endif
}

TEST_F(KovaTest, DataSourceSlots) {
    std::vector<std::string> names;
    EXPECT_TRUE(source->GetWorkspaceNames(names));
    EXPECT_EQ(names, std::vector<std::string>{"Default"});
    EXPECT_TRUE(source->HasWorkspace("Default"));
    // Workspace names are compared with regard to case.
    EXPECT_FALSE(source->HasWorkspace("default"));
    EXPECT_TRUE(source->HasConnectionHandle());
    EXPECT_NE(source->GetConnectionHandle(), nullptr);
    // The user data takes the workspace name with ".META" appended.
    EXPECT_EQ(workspace->GetUserData()->GetMetaName(), "Default.META");
}

}  // namespace
}  // namespace kovasrc_test
