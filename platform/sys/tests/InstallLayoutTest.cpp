#include "platform/sys/InstallLayout.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sys/tests/TempDir.h"

namespace tractview::sys {
namespace {

// An installed tree finds its folders under the prefix; a build folder, which
// has no such folders beside its executable, keeps everything in one place.
TEST(InstallLayoutTest, FoldersComeFromThePrefixOnlyWhenInstalled) {
    test::TempDir prefix;
    const auto bin = prefix.path() / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(prefix.path() / kInstalledLibraryFolder);

    EXPECT_EQ(programFilesFolder(bin.string(), kInstalledLibraryFolder),
              (prefix.path() / "lib" / "tractview").string());
    EXPECT_EQ(programFilesFolder(bin.string(), kInstalledDataFolder), bin.string())
        << "no share/tractview: the executable folder";

    std::filesystem::create_directories(prefix.path() / kInstalledDataFolder);
    EXPECT_EQ(programFilesFolder(bin.string(), kInstalledDataFolder),
              (prefix.path() / "share" / "tractview").string());
}

TEST(InstallLayoutTest, ABuildFolderIsNoInstalledTree) {
    EXPECT_EQ(installedLibraryDir(), std::nullopt);
    EXPECT_EQ(executableFolder(),
              std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace tractview::sys
