// Opening a project named on the command line, as the desktop does.
#include "viewer/core/ProjectArgument.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/sys/ProgramDir.h"
#include "platform/testsupport/TempFolder.h"
#include "viewer/core/ProjectFile.h"

namespace tractview::core {
namespace {

// Each case pairs an argument list with the expected project. The values after "--program-dir",
// "--export", "--region" and "--size" are skipped as option values, but a value joined with "=" is
// not. After "--", even a word starting with a dash is the project. The empty string means no
// project was found.
TEST(ProjectArgumentTest, TheFirstArgumentThatIsNoOptionNamesTheProject) {
    using Arguments = std::vector<std::string>;
    struct Case {
        const char* what;
        Arguments arguments;
        std::string project;
    };
    const Case cases[] = {
        {"none", {}, ""},
        {"alone", {"/p/alaska.qop"}, "/p/alaska.qop"},
        {"after options", {"--program-dir", "/x", "--export", "o.png", "a.qop"}, "a.qop"},
        {"option values are not projects", {"--region", "Conus", "--size", "10x10"}, ""},
        {"joined values need no skipping", {"--program-dir=/x", "b.qop"}, "b.qop"},
        {"before options", {"c.qop", "--export", "o.png"}, "c.qop"},
        {"after --", {"--", "-odd.qop"}, "-odd.qop"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(projectFileArgument(c.arguments), c.project) << c.what;
    }
}

// The project's own folder holds its database and data, whatever the file is called.
TEST(ProjectArgumentTest, TheProjectsFolderBecomesTheProgramFolder) {
    test_support::TempFolder folder;
    const std::string file = folder.str("alaska.qop");
    std::ofstream(file) << "[Project]\nLocal=Yes\nDefaultDb=alaska.db\nDataPath=maps\\\n";

    useProjectFile(file);
    const ProjectSettings settings = readProjectSettings();
    const std::string programDir = sys::programDir();
    const std::string projectFile = projectFilePath();
    const std::string dataPath = dataPathFromProgramDir(settings.DataPath);
    // The global project file and program folder are reset before any assertion. The ASSERT_TRUE
    // below returns early on failure and must not leave them set for later tests.
    setProjectFile({});
    sys::setProgramDir({});

    EXPECT_EQ(projectFile, file);
    EXPECT_EQ(programDir, folder.str());
    ASSERT_TRUE(settings.exists);
    EXPECT_EQ(settings.DefaultDb, "alaska.db");
    EXPECT_EQ(dataPath, folder.str() + "\\maps\\");
}

}  // namespace
}  // namespace tractview::core
