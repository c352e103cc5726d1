// Scripted edits: the dsinfo tool's edit command run against the test server
// through this build of the plug-in, with and without a transaction.

#include <cstdlib>
#include <filesystem>

#include "platform/testsupport/TempFolder.h"
#include "plugins/kovasrc/tests/KovaFixture.h"

namespace kovasrc_test {

// EditTest.cpp: the prefix of the tables the running test edits.
std::string EditTablePrefix();

namespace {

// True when built against client release 80 or later; the edit test below picks its expected
// output wording with it.
constexpr bool kRelease8 = KOVACLIENT_RELEASE >= 80;

// Each test gets a fresh wells table, and the plug-in is registered into a registry folder of the
// test's own. Edits run through dsinfo as postgres with no password.
class EditDsInfoTest : public KovaTest {
  protected:
    void SetUp() override {
        KovaTest::SetUp();
        // The base SetUp may skip or fail an assertion; going on would send SQL to a server that
        // is not there.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!std::filesystem::exists(BinDir() + "/dsinfo"))
            GTEST_SKIP() << "dsinfo is not built in " << BinDir();
        // The table is dropped and made again, so the serial ids restart: Alpha 1, Bravo 2,
        // Charlie 3, and the first two inserts take 4 and 5. The CHECK on depth gives the server a
        // reason to refuse depth=-1. The name comes from EditTablePrefix, so tests running at the
        // same time never meet.
        Sql("SET client_min_messages = warning; DROP TABLE IF EXISTS " + wells + "; CREATE TABLE " +
            wells +
            " (id serial PRIMARY KEY, name varchar(12), depth float8 CHECK (depth >= 0),"
            " drilled date, shape geometry(Point, 4326));"
            " INSERT INTO " +
            wells +
            " (name, depth, shape) VALUES ('Alpha', 10, 'SRID=4326;POINT(1 1)'),"
            " ('Bravo', 20, 'SRID=4326;POINT(2 2)'), ('Charlie', 30, 'SRID=4326;POINT(3 3)')");
        // Registered after the table exists, so a failure here leaves the table made but no edit
        // run.
        ASSERT_EQ(Run({"register", PluginLibrary()}), 0) << err;
    }

    // Runs dsinfo with the registry in the test's folder; keeps its output.
    int Run(const std::vector<std::string>& args) {
        // The registry and working folder are the test's temporary folders, so dsinfo never sees
        // another test's registrations.
        return RunDsInfo(args, registry.str(), folder.str(), out, err);
    }

    // Runs the edit command on the wells layer with the given changes.
    int Edit(const std::vector<std::string>& changes) {
        // The layer is named as "<table>.shape.Points". The changes come last, so dsinfo applies
        // them in the order given.
        std::vector<std::string> args = {"edit",
                                         "--type",
                                         kKovaTypeName,
                                         "--server",
                                         kKovaServerPrefix + SocketDir(),
                                         "--user",
                                         "postgres",
                                         "--database",
                                         DatabaseString(),
                                         "--table",
                                         wells + ".shape.Points"};
        args.insert(args.end(), changes.begin(), changes.end());
        return Run(args);
    }

    // One "id|name|depth|drilled|shape" entry per row, joined by "; " in id order. format prints
    // NULL as nothing, so a row with no name or date reads like "2||4.5||POINT(2 2)".
    std::string Rows() const {
        return Sql(
            "SELECT string_agg(format('%s|%s|%s|%s|%s', id, name, depth, drilled,"
            " ST_AsText(shape)),"
            " '; ' ORDER BY id) FROM " +
            wells);
    }

    const std::string wells = EditTablePrefix() + "_wells";
    tractview::test_support::TempFolder folder{"kedit-dsinfo"};
    tractview::test_support::TempFolder registry{"kedit-registry"};
    std::string out, err;
};

// The shapes are given once as well-known text and once as GeoJSON. "NAME=Echo" checks that field
// names match whatever their case.
TEST_F(EditDsInfoTest, InsertsUpdatesAndDeletesInOneTransaction) {
    ASSERT_EQ(Edit({"--transaction",
                    "--insert",
                    "--set",
                    "name=Delta",
                    "--set",
                    "drilled=2024-02-29",
                    "--shape",
                    "POINT (5 6)",
                    "--insert",
                    "--set",
                    "NAME=Echo",
                    "--shape",
                    R"({"type": "Point", "coordinates": [7, 8]})",
                    "--update",
                    "2",
                    "--set",
                    "depth=4.5",
                    "--null",
                    "name",
                    "--delete",
                    "3"}),
              0)
        << err;
    // Release 8 reports the new id, release 3 does not. With release 8 the output starts "inserted
    // record 4\ninserted record 5\n"; otherwise it is "inserted a record\n" twice.
    const std::string inserted = kRelease8 ? "inserted record " : "inserted a record";
    EXPECT_EQ(out, inserted + (kRelease8 ? "4" : "") + "\n" + inserted + (kRelease8 ? "5" : "") +
                       "\nupdated record 2\ndeleted record 3\ncommitted\n");
    // Record 3 is gone, record 2 has a null name and depth 4.5, and the inserts have no depth, so
    // their depth column is empty.
    EXPECT_EQ(Rows(),
              "1|Alpha|10||POINT(1 1); 2||4.5||POINT(2 2); 4|Delta||2024-02-29|POINT(5 6); "
              "5|Echo|||POINT(7 8)");
}

TEST_F(EditDsInfoTest, AnyFailureInATransactionRollsEveryChangeBack) {
    struct Case {
        const char* what;
        // Each case runs a good insert and a good update first, so a rollback must undo changes
        // already sent to the server.
        std::vector<std::string> failing;  // the change after a good insert and update
        const char* says;
    };
    const Case cases[] = {
        {"a value that is no number",
         {"--update", "2", "--set", "depth=deep"},
         "\"deep\" is no value for field \"depth\""},
        {"a value the server refuses",
         {"--update", "2", "--set", "depth=-1"},
         "cannot write record 2"},
        {"no such record", {"--delete", "99"}, "has no record with FeatureId 99"},
        {"no such field", {"--insert", "--set", "colour=red"}, "has no field \"colour\""},
        {"a bad shape", {"--insert", "--shape", "POINT (1"}, "bad shape \"POINT (1\""},
    };
    // Taken once before all cases, so a case that leaves a change behind also fails every case
    // after it.
    const std::string before = Rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> changes = {"--transaction", "--insert", "--set", "name=Foxtrot",
                                            "--update",      "1",        "--set", "name=Golf"};
        changes.insert(changes.end(), c.failing.begin(), c.failing.end());
        EXPECT_EQ(Edit(changes), 2);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_NE(err.find("rolled back: no change was made"), std::string::npos) << err;
        EXPECT_EQ(out.find("committed"), std::string::npos) << out;
        EXPECT_EQ(Rows(), before);
    }
    // The server's own reason is passed on.
    EXPECT_EQ(Edit({"--update", "2", "--set", "depth=-1"}), 2);
    // Without --transaction, the CHECK refusal comes back carrying the server's KV_CONSTRAINT
    // code.
    EXPECT_NE(err.find("data source error " + std::to_string(KV_CONSTRAINT)), std::string::npos)
        << err;
}

TEST_F(EditDsInfoTest, WithoutATransactionTheChangesBeforeAFailureStay) {
    // There is no transaction, so the update of record 1 stays. The refused update of record 2
    // ends the run, and the update of record 3 is never tried.
    EXPECT_EQ(Edit({"--update", "1", "--set", "name=Kept", "--update", "2", "--set", "depth=-1",
                    "--update", "3", "--set", "name=Never"}),
              2);
    EXPECT_EQ(out, "updated record 1\n");
    EXPECT_EQ(Rows(), "1|Kept|10||POINT(1 1); 2|Bravo|20||POINT(2 2); 3|Charlie|30||POINT(3 3)");
}

}  // namespace
}  // namespace kovasrc_test
