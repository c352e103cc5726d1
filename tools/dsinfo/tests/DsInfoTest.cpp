// Runs the dsinfo tool end to end against the framework's test plug-ins,
// registered into a temporary registry.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "plugins/framework/tests/TestSupport.h"

namespace {

using framework_test::BuildBinDir;
using framework_test::ScopedEnv;
using framework_test::TempDir;

// Result of one dsinfo run. exitCode is the process's exit status, or -1 when it did not exit
// normally. out and err hold everything written to standard output and standard error.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Wraps an argument in single quotes for the shell, so spaces, commas and operators such as "<" in
// a --where clause reach dsinfo as one word. Each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's turns into 'it'\''s'.
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Reads a whole file into a string. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Fixture where each test gets its own output folder and registry, and SetUp has already
// registered the TestSrc plug-in library before the test body runs.
class DsInfo : public ::testing::Test {
  protected:
    // Runs the built dsinfo through the shell and always passes --program-dir (the build folder
    // unless programDir is given). Output is captured through two files in m_dir; each run
    // truncates them, so only the latest run's output is read back.
    ToolRun RunTool(const std::vector<std::string>& args, const std::string& programDir = {}) {
        std::string command = Quote((BuildBinDir() / "dsinfo").string()) + " --program-dir " +
                              Quote(programDir.empty() ? BuildBinDir().string() : programDir);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        command += " >" + Quote(m_dir.str("out")) + " 2>" + Quote(m_dir.str("err"));
        // std::system returns a wait status, not the exit code, so WIFEXITED and WEXITSTATUS
        // unpack it. A run ended by a signal is reported as -1, so it never matches an expected
        // code.
        int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(m_dir.str("out")),
                ReadAll(m_dir.str("err"))};
    }
    // Full path of a library built next to dsinfo in the build folder.
    std::string Library(const char* name) { return (BuildBinDir() / name).string(); }
    // An ASSERT in SetUp stops the test when registration fails, so later failures are not misread
    // as faults of the command under test.
    void SetUp() override {
        ASSERT_EQ(RunTool({"register", Library("libtestsrc.so")}).exitCode, 0);
    }

    // Receives the out and err files of every RunTool call.
    TempDir m_dir;
    TempDir m_registry;
    // Declared after m_registry because members are built in declaration order, so that folder
    // exists before its path is read here. The variable is therefore already in place when SetUp
    // runs the register command.
    ScopedEnv m_registryEnv{"TRACTVIEW_REGISTRY_DIR", m_registry.str()};
};

// Selects the TestSrc plug-in and its "demo" database, which every feature-table test below reads.
const std::vector<std::string> kDemo = {"--type", "TestSrc", "--database", "demo"};

// Appends more to a copy of args, and nesting calls builds whole command lines. For example,
// With({"dump"}, kDemo) gives dump --type TestSrc --database demo.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(DsInfo, ListsPluginsAndDescribesADataSource) {
    ToolRun plugins = RunTool({"plugins"});
    EXPECT_EQ(plugins.exitCode, 0) << plugins.err;
    // plugins prints tab-separated rows. These substrings check for a data-source row for TestSrc
    // and that its library is reported as loading.
    EXPECT_NE(plugins.out.find("data source\tTestSrc\ttestsrc.dll\t"), std::string::npos)
        << plugins.out;
    EXPECT_NE(plugins.out.find("libtestsrc.so\tloads"), std::string::npos);

    ToolRun info = RunTool(With({"info"}, kDemo));
    EXPECT_EQ(info.exitCode, 0) << info.err;
    // Schema of the demo workspace. DEPTH has scale 2, which is why dumped depths below show two
    // decimals.
    EXPECT_EQ(info.out,
              "Workspace \"Field\"\n"
              "  Table \"wells\": feature table, 4 records\n"
              "    Shape type: 1 (point)\n"
              "    Extent: 10 10 35 40\n"
              "    Coordinate system: WGS 84 (geographic)\n"
              "    Field \"FeatureId\": type 3 (32-bit integer), length 10, precision 10, scale 0\n"
              "    Field \"Shape\": type 11 (point), length 5, precision 0, scale 0\n"
              "    Field \"NAME\": type 9 (variable text), length 20, precision 0, scale 0\n"
              "    Field \"DEPTH\": type 6 (double), length 18, precision 18, scale 2\n"
              "    Field \"CODE\": type 3 (32-bit integer), length 11, precision 0, scale 0\n");
}

TEST_F(DsInfo, DumpsRecordsAsCsvAndGeoJson) {
    ToolRun csv = RunTool(With({"dump"}, With(kDemo, {"--table", "wells"})));
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    // CSV quoting: the NAME holding a comma and quotes is enclosed in quotes with each inner quote
    // doubled, and record 3's null DEPTH is an empty field.
    EXPECT_EQ(csv.out,
              "FeatureId,Shape,NAME,DEPTH,CODE\n"
              "1,POINT (10 10),Alpha,12.50,101\n"
              "2,POINT (20 10),Bravo,30.25,102\n"
              "3,POINT (20 20),\"Charlie, \"\"Jr.\"\"\",,103\n"
              "4,POINT (35 40),Delta,7.00,104\n");

    // The clause keeps 1 (12.50), 3 (null) and 4 (7.00) and drops 2 (30.25). The Shape column
    // becomes each feature's geometry and is left out of properties, while FeatureId also serves
    // as the feature id.
    ToolRun json = RunTool(With({"dump"}, With(kDemo, {"--table", "wells", "--format", "geojson",
                                                       "--where", "DEPTH < 20 OR DEPTH IS NULL"})));
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(
        json.out,
        "{\"type\":\"FeatureCollection\",\"features\":[\n"
        "{\"type\":\"Feature\",\"id\":1,\"geometry\":{\"type\":\"Point\",\"coordinates\":[10,10]},"
        "\"properties\":{\"FeatureId\":1,\"NAME\":\"Alpha\",\"DEPTH\":12.50,\"CODE\":101}},\n"
        "{\"type\":\"Feature\",\"id\":3,\"geometry\":{\"type\":\"Point\",\"coordinates\":[20,20]},"
        "\"properties\":{\"FeatureId\":3,\"NAME\":\"Charlie, "
        "\\\"Jr.\\\"\",\"DEPTH\":null,\"CODE\":103}},\n"
        "{\"type\":\"Feature\",\"id\":4,\"geometry\":{\"type\":\"Point\",\"coordinates\":[35,40]},"
        "\"properties\":{\"FeatureId\":4,\"NAME\":\"Delta\",\"DEPTH\":7.00,\"CODE\":104}}\n"
        "]}\n");
}

TEST_F(DsInfo, SpatialSearchesAndLimit) {
    // One selection per case, with the expected FeatureIds in output order joined by commas; the
    // list is empty when only the header is printed.
    struct Case {
        std::vector<std::string> selection;
        const char* ids;  // first column of the CSV rows
    };
    // Worked against the wells at (10,10), (20,10), (20,20) and (35,40). The rectangle spanning x
    // 15..25 and y 5..25 holds 2 and 3, and CODE > 102 leaves only 3. Within 10 of (10,10) lie 1
    // at distance 0 and 2 at exactly 10, while 3 at about 14.1 is out, so the distance bound is
    // inclusive.
    const Case cases[] = {
        {{"--rect", "15,5,25,25"}, "2,3"},
        {{"--rect", "15,5,25,25", "--where", "CODE > 102"}, "3"},
        {{"--rect", "0,0,100,100", "--method", "12"}, ""},  // the rectangle does not lie in a point
        {{"--near", "10,10", "--distance", "10"}, "1,2"},
        {{"--near", "0,0", "--distance", "1"}, ""},
        {{"--limit", "2"}, "1,2"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& arg : c.selection)
            label += arg + " ";
        // Labels failures with the case's arguments, since all cases share one assertion.
        SCOPED_TRACE(label);
        ToolRun run = RunTool(With({"dump"}, With(With(kDemo, {"--table", "wells"}), c.selection)));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::istringstream lines(run.out);
        std::string line, ids;
        std::getline(lines, line);  // header
        while (std::getline(lines, line))
            ids += (ids.empty() ? "" : ",") + line.substr(0, line.find(','));
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(DsInfo, AttributeTables) {
    // The attribute-table plug-in is registered only here, on top of TestSrc from SetUp.
    ASSERT_EQ(RunTool({"register", Library("libtesttab.so")}).exitCode, 0);
    ToolRun run = RunTool({"attr", "--type", "testtab", "--dsn", "registry", "--table", "owners",
                           "--where", "OWNER = 'North Mining'"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "CODE,OWNER\n101,North Mining\n104,North Mining\n");
    ToolRun missing =
        RunTool({"attr", "--type", "testtab", "--dsn", "registry", "--table", "nosuch"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "dsinfo: cannot open attribute table \"nosuch\" of \"registry\"\n");

    ToolRun described = RunTool(
        {"attr", "--type", "testtab", "--dsn", "registry", "--table", "owners", "--describe"});
    EXPECT_EQ(described.exitCode, 0) << described.err;
    EXPECT_NE(described.out.find("Table \"owners\": attribute table, "), std::string::npos);
    EXPECT_NE(described.out.find("Field \"OWNER\": type 9 (variable text)"), std::string::npos);

    ToolRun found = RunTool({"attr", "--type", "testtab", "--dsn", "registry", "--table", "owners",
                             "--key", "CODE=102"});
    EXPECT_EQ(found.exitCode, 0) << found.err;
    // --key prints the single matching record as one FIELD=value line per field instead of CSV.
    EXPECT_EQ(found.out, "CODE=102\nOWNER=Ridge Metals\n");
    ToolRun absent = RunTool({"attr", "--type", "testtab", "--dsn", "registry", "--table", "owners",
                              "--key", "CODE=103"});
    // A key value with no record, like a field that cannot serve as key below, is a failure with
    // exit 2 rather than empty output.
    EXPECT_EQ(absent.exitCode, 2);
    EXPECT_EQ(absent.err, "dsinfo: no record of table \"owners\" has CODE = 103\n");
    ToolRun badKey = RunTool(
        {"attr", "--type", "testtab", "--dsn", "registry", "--table", "owners", "--key", "NOPE=1"});
    EXPECT_EQ(badKey.exitCode, 2);
    EXPECT_EQ(badKey.err, "dsinfo: table \"owners\" cannot use \"NOPE\" as its key\n");
}

TEST_F(DsInfo, FailuresHaveMessagesAndExitCodes) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    // Exit 1 cases are mistakes in the command line itself. Exit 2 cases are well-formed requests
    // that fail when the plug-in, registry or data is used.
    const Case cases[] = {
        {{}, 1, "dsinfo: no command given"},
        {{"explode"}, 1, "unknown command \"explode\""},
        {{"info"}, 1, "info needs --type"},
        {{"dump", "--type", "TestSrc"}, 1, "dump needs --table"},
        {With({"dump"}, With(kDemo, {"--table", "wells", "--rect", "1,2,3"})), 1,
         "bad option or value: --rect 1,2,3"},
        {{"dump", "--type", "TestSrc", "--table", "t", "--near", "1,1"},
         1,
         "--near and --distance go together"},
        {{"info", "--type", "NoSuch"}, 2, "no data source plug-in is registered as \"NoSuch\""},
        {{"info", "--type", "TestSrc", "--database", "elsewhere"},
         2,
         "cannot connect to the TestSrc data source (error 5: a connection string is missing or "
         "malformed)"},
        {{"info", "--type", "TestSrc", "--database", "offline"},
         2,
         "cannot open workspace \"Field\"\n  data source error -7 (database error 0): workspace "
         "Field is offline"},
        {With({"dump"}, With(kDemo, {"--table", "roads"})), 2, "cannot open table \"roads\""},
        {With({"dump"}, With(kDemo, {"--table", "wells", "--where", "DEPTH >"})), 2,
         "bad where clause \"DEPTH >\": expected a value or field name at the end of the clause"},
        {{"edit", "--type", "TestSrc", "--table", "wells"},
         1,
         "edit needs at least one --insert, --update or --delete"},
        {{"edit", "--type", "TestSrc", "--table", "wells", "--set", "NAME=x"},
         1,
         "--set must follow --insert or --update"},
        {{"edit", "--type", "TestSrc", "--table", "wells", "--delete", "1", "--shape",
          "POINT (1 1)"},
         1,
         "--shape must follow --insert or --update"},
        {{"edit", "--type", "TestSrc", "--table", "wells", "--update", "0"},
         1,
         "bad option or value: --update 0"},
        {{"dump", "--type", "TestSrc", "--table", "wells", "--transaction"},
         1,
         "changes and --transaction go with edit"},
        // The test plug-in cannot edit: the failure is reported, nothing else happens.
        {With({"edit"}, With(kDemo, {"--table", "wells", "--update", "2", "--set", "NAME=x"})), 2,
         "cannot edit record 2"},
        {With({"edit"}, With(kDemo, {"--table", "wells", "--transaction", "--delete", "2"})), 2,
         "table \"wells\" cannot start a transaction"},
        {{"info", "--type", "TestSrc", "--password", "x", "--password-prompt"},
         1,
         "--password and --password-prompt cannot be combined"},
        {{"register", "/nonexistent/libnothing.so"},
         2,
         "cannot load plug-in library /nonexistent/libnothing.so"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const auto& arg : c.args)
            label += arg + " ";
        SCOPED_TRACE(label);
        ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // The message only has to appear somewhere in err, so prefixes such as "dsinfo: " and
        // further detail lines are allowed.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Usage mistakes must also print the usage text, including the line warning that a
        // --password value is visible to every user.
        if (c.exitCode == 1) {
            EXPECT_NE(run.err.find("usage: dsinfo"), std::string::npos);
            EXPECT_NE(run.err.find("--password P           visible to every user"),
                      std::string::npos)
                << "the usage warns of a password on the command line";
        }
    }
}

TEST_F(DsInfo, BrokenPluginsAreListedAndFail) {
    // A separate program folder holding a copy of the TestSrc library and a file that carries a
    // .so name but is not a library.
    TempDir programDir;
    std::filesystem::copy_file(Library("libtestsrc.so"), programDir.str("libtestsrc.so"));
    std::ofstream(programDir.str("libnotalib.so")) << "not a library\n";
    ASSERT_EQ(RunTool({"register", Library("libbrokensrc.so")}).exitCode, 0);

    // Exit 2 because the registered Broken plug-in cannot load. The listing still shows every row,
    // and TestSrc is found as the copy in programDir, not in the build folder.
    ToolRun run = RunTool({"plugins"}, programDir.str());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.out.find("TestSrc\ttestsrc.dll\t" + programDir.str("libtestsrc.so") + "\tloads"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Broken\tbrokensrc.dll"), std::string::npos);
    EXPECT_NE(run.err.find("plug-in \"Broken\": cannot load plug-in library"), std::string::npos)
        << run.err;

    ASSERT_EQ(RunTool({"unregister", Library("libbrokensrc.so")}).exitCode, 0);
    // With Broken unregistered the listing succeeds, so the non-library file left in the program
    // folder does not by itself make it fail.
    EXPECT_EQ(RunTool({"plugins"}, programDir.str()).exitCode, 0);
}

}  // namespace
