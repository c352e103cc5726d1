// The project file and the opening of the project database, with the messages
// that end the program.
#include <gtest/gtest.h>

#include "platform/projectdb/Database.h"
#include "viewer/core/AppError.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/ProjectFile.h"
#include "viewer/core/Startup.h"
#include "viewer/core/tests/ProjectFixture.h"

namespace tractview::core::test {
namespace {

using StartupTest = ProjectTest;

TEST_F(StartupTest, ReadsSettingsWithExactComparisons) {
    writeQop(
        "Local=Yes\r\nProfile=yes\r\nMultiple=yes\r\nDefaultDb=project.db\r\n"
        "DataPath=C:\\data\\\\\r\nLong=" +
        std::string(100, 'x') + "\r\n");
    readProjectFile({});
    const ProgramState& s = programState();
    EXPECT_FALSE(s.DataOnDisc);
    EXPECT_FALSE(s.ProfilingOn);               // "yes" is not "Yes"
    EXPECT_EQ(s.ProjectDbName, "project.db");  // single-database mode
    EXPECT_EQ(s.DataPath, "C:\\data\\");
    EXPECT_EQ(ReadProjectKey("Project", "Long"), std::string(79, 'x'));
    EXPECT_TRUE(ui_.calls().empty());
}

// A DataPath with no drive is expected to be storedDir() followed directly by the text as written.
TEST_F(StartupTest, RelativeDataPathStartsAtTheProgramFolder) {
    writeQop("Local=Yes\r\nDefaultDb=project.db\r\nDataPath=data\\\r\n");
    readProjectFile({});
    EXPECT_EQ(programState().DataPath, storedDir() + "data\\");
}

// With Profile=Yes, reading the project file removes a drawlog.txt left in the test folder, so
// profiling starts with no earlier log.
TEST_F(StartupTest, ProfilingDeletesAnOldDrawLog) {
    writeQop("Local=Yes\r\nProfile=Yes\r\nDefaultDb=project.db\r\n");
    writeFile("drawlog.txt", "old\r\n");
    readProjectFile({});
    EXPECT_TRUE(programState().ProfilingOn);
    EXPECT_FALSE(std::filesystem::exists(dir() + "/drawlog.txt"));
}

// A project file without DefaultDb ends the program through EndProgram after exactly one message.
TEST_F(StartupTest, MissingDefaultDbEndsTheProgram) {
    writeQop("Local=Yes\r\n");
    EXPECT_THROW(readProjectFile({}), EndProgram);
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0].text,
              "The Plexora database file is missing - Please reinstall the application");
}

TEST_F(StartupTest, MissingLocalWaitsForTheDataDiscUntilCancelled) {
    // No Local key: the data disc is used; with none mounted the wait asks, OK asks
    // again, Cancel ends the program.
    writeQop("DefaultDb=project.db\r\n");
    // The fake interface gives its queued answers in order: OK to the first prompt, Cancel to the
    // second.
    ui_.answerMessage(ui::Answer::Ok).answerMessage(ui::Answer::Cancel);
    int splashClosed = 0;
    StartupHooks hooks;
    hooks.closeSplash = [&] { ++splashClosed; };
    // The check sits just before the call because a mounted disc would satisfy readProjectFile and
    // no prompt would be shown.
    if (!FindDataDisc().empty()) {
        GTEST_SKIP() << "a data disc is mounted on this machine";
    }
    EXPECT_THROW(readProjectFile(hooks), EndProgram);
    // Two prompts are expected, and closeSplash runs once for each of them; the second prompt
    // offers OK and Cancel.
    ASSERT_EQ(ui_.messages().size(), 2u);
    EXPECT_EQ(ui_.messages()[1].text, "Please insert the CD to continue");
    EXPECT_EQ(ui_.messages()[1].buttons, ui::Buttons::OkCancel);
    EXPECT_EQ(splashClosed, 2);
}

// With Multiple=Yes, chooseDatabase gets the full path of tractview.qop in the stored folder. Its
// answer replaces DefaultDb, and DataPath is left empty.
TEST_F(StartupTest, ChooserModeTakesTheChosenDatabase) {
    writeQop("Multiple=Yes\r\nDefaultDb=ignored.db\r\nDataPath=ignored\\\r\n");
    StartupHooks hooks;
    std::string askedFor;
    hooks.chooseDatabase = [&](const std::string& file) {
        askedFor = file;
        return std::string("chosen.db");
    };
    readProjectFile(hooks);
    EXPECT_EQ(programState().ProjectDbName, "chosen.db");
    EXPECT_EQ(programState().DataPath, "");
    EXPECT_EQ(askedFor, storedDir() + "tractview.qop");

    // An empty name from the chooser ends the program with no message at all.
    hooks.chooseDatabase = [](const std::string&) { return std::string(); };
    EXPECT_THROW(readProjectFile(hooks), EndProgram);
    EXPECT_TRUE(ui_.calls().empty());  // closing the chooser ends silently
}

TEST_F(StartupTest, UnusableDatabasesEndTheProgramWithAMessage) {
    const std::string unable =
        "Unable to locate the Plexora database. The QOP file may be missing or invalid";
    // No project file at all, then a named file that is missing, then one that is not
    // a database.
    EXPECT_THROW(openProjectDatabase(), EndProgram);
    // Each failed open adds one message. The first two share the same locating text.
    programState().ProjectDbName = "missing.db";
    EXPECT_THROW(openProjectDatabase(), EndProgram);
    // 4096 bytes of 'x' give a file that exists but has no database header, so the open itself
    // fails.
    writeFile("text.db", std::string(4096, 'x'));
    programState().ProjectDbName = "text.db";
    EXPECT_THROW(openProjectDatabase(), EndProgram);
    const auto messages = ui_.messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, unable);
    EXPECT_EQ(messages[1].text, unable);
    // The third message carries the database's own error text, which is only checked to be
    // non-empty.
    EXPECT_FALSE(messages[2].text.empty());

    // Once makeDatabase has written project.db with kSchema, the same call returns a non-null
    // database.
    makeDatabase(kSchema);
    programState().ProjectDbName = "project.db";
    EXPECT_NE(openProjectDatabase(), nullptr);
}

}  // namespace
}  // namespace tractview::core::test
