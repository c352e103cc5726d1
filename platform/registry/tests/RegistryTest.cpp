#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/profile/tests/TempFolder.h"

namespace tractview::registry {
namespace {

using profile::testing::readBytes;
using profile::testing::TempFolder;
using profile::testing::writeBytes;

constexpr std::string_view kDataSources = "Software\\Korvath\\Vantor 2\\Data Sources";

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class RegistryTest : public ::testing::Test {
  protected:
    std::filesystem::path hiveFile(Hive hive) const {
        return folder_ / (std::string(hiveFileStem(hive)) + ".hive");
    }

    TempFolder folder_;
    ScopedEnvironment registryDir_{"TRACTVIEW_REGISTRY_DIR", folder_.path().c_str()};
    Registry registry_;
};

TEST_F(RegistryTest, FindsItsFolderFromTheEnvironment) {
    EXPECT_EQ(registry_.directory(), folder_.path());
    struct Case {
        const char* registryDir;
        const char* configHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/r", "/c", "/h", "/r"},
        {"", "/c", "/h", "/c/tractview/registry"},
        {nullptr, "/c", "/h", "/c/tractview/registry"},
        {nullptr, "relative", "/h", "/h/.config/tractview/registry"},
        {nullptr, "", "/h", "/h/.config/tractview/registry"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment registryDir("TRACTVIEW_REGISTRY_DIR", c.registryDir);
        ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(Registry::defaultDirectory(), c.expected);
    }
}

// Package installation writes the machine's folder; a chosen registry folder
// hides it, so tests never see what is installed on the machine.
TEST_F(RegistryTest, FindsTheMachinesFolderFromTheEnvironment) {
    struct Case {
        const char* systemDir;
        const char* registryDir;
        std::optional<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "/var/lib/tractview/registry"},
        {"", "", "/var/lib/tractview/registry"},
        {nullptr, "/r", std::nullopt},
        {"/s", "/r", "/s"},
        {"/s", nullptr, "/s"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment systemDir("TRACTVIEW_SYSTEM_REGISTRY_DIR", c.systemDir);
        ScopedEnvironment registryDir("TRACTVIEW_REGISTRY_DIR", c.registryDir);
        EXPECT_EQ(Registry::systemDirectory(), c.expected)
            << (c.systemDir ? c.systemDir : "unset") << ", "
            << (c.registryDir ? c.registryDir : "unset");
    }
}

TEST_F(RegistryTest, OpensKeysWithOrWithoutCreatingThem) {
    EXPECT_FALSE(registry_.openKey(Hive::LocalMachine, kDataSources));
    EXPECT_FALSE(std::filesystem::exists(hiveFile(Hive::LocalMachine)))
        << "opening without creating wrote a hive";

    RegistryKey made = registry_.createKey(Hive::LocalMachine, kDataSources);
    EXPECT_EQ(made.path(), kDataSources);
    auto parent = registry_.openKey(Hive::LocalMachine, "SOFTWARE\\korvath");
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->path(), "Software\\Korvath");

    auto again = registry_.openKey(Hive::LocalMachine, "software\\KORVATH\\vantor 2\\data sources");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path(), kDataSources);
    EXPECT_FALSE(registry_.openKey(Hive::CurrentUser, kDataSources)) << "hives are separate";
}

TEST_F(RegistryTest, RegisteringTwiceLeavesOneValueAndTheFileAsItWas) {
    RegistryKey key = registry_.createKey(Hive::LocalMachine, kDataSources);
    key.writeValue("Cad", "draftsrc.dll");
    const std::string once = readBytes(hiveFile(Hive::LocalMachine));

    registry_.createKey(Hive::LocalMachine, kDataSources).writeValue("Cad", "draftsrc.dll");
    EXPECT_EQ(readBytes(hiveFile(Hive::LocalMachine)), once);
    EXPECT_EQ(key.values(), (std::vector<RegistryValue>{{"Cad", "draftsrc.dll"}}));

    key.writeValue("CAD", "libdraftsrc.so");
    EXPECT_EQ(key.values(), (std::vector<RegistryValue>{{"Cad", "libdraftsrc.so"}}));
    EXPECT_EQ(key.readValue("cad"), "libdraftsrc.so");
    EXPECT_FALSE(key.readValue("Kova80"));
}

TEST_F(RegistryTest, DeletingRemovesOnlyThatValueAndNeverTheKey) {
    RegistryKey key = registry_.createKey(Hive::LocalMachine, kDataSources);
    key.writeValue("Cad", "libdraftsrc.so");
    key.writeValue("Kova80", "libkovasrc80.so");
    key.writeValue("Kova30", "libkovasrc302.so");

    EXPECT_TRUE(key.deleteValue("kova80"));
    EXPECT_EQ(key.values(), (std::vector<RegistryValue>{{"Cad", "libdraftsrc.so"},
                                                        {"Kova30", "libkovasrc302.so"}}));

    const std::string before = readBytes(hiveFile(Hive::LocalMachine));
    EXPECT_FALSE(key.deleteValue("Kova80"));
    EXPECT_FALSE(key.deleteValue("never registered"));
    EXPECT_EQ(readBytes(hiveFile(Hive::LocalMachine)), before);

    EXPECT_TRUE(key.deleteValue("Cad"));
    EXPECT_TRUE(key.deleteValue("Kova30"));
    EXPECT_TRUE(registry_.openKey(Hive::LocalMachine, kDataSources)) << "the empty key stays";
}

TEST_F(RegistryTest, ADamagedHiveIsReportedAndLeftAsItWas) {
    const std::string damaged = "tractview-registry-hive 1\nkey \"Software\nvalue \"Cad\" \"x\"\n";
    writeBytes(hiveFile(Hive::LocalMachine), damaged);
    RegistryKey other = registry_.createKey(Hive::CurrentUser, kDataSources);

    EXPECT_THROW(registry_.openKey(Hive::LocalMachine, kDataSources), DamagedHiveError);
    EXPECT_THROW(registry_.createKey(Hive::LocalMachine, kDataSources), DamagedHiveError);
    // A key opened before the damage happened meets it on its next call.
    writeBytes(hiveFile(Hive::CurrentUser), damaged);
    EXPECT_THROW(other.readValue("Cad"), DamagedHiveError);
    EXPECT_THROW(other.writeValue("Cad", "y"), DamagedHiveError);
    EXPECT_THROW(other.deleteValue("Cad"), DamagedHiveError);

    EXPECT_EQ(readBytes(hiveFile(Hive::LocalMachine)), damaged);
    EXPECT_EQ(readBytes(hiveFile(Hive::CurrentUser)), damaged);
}

// Two processes registering values into one hive at the same moment.
TEST_F(RegistryTest, ConcurrentWritersLoseNoValue) {
    constexpr int kWriters = 2;
    constexpr int kValuesEach = 200;
    int startSignal[2];
    ASSERT_EQ(::pipe(startSignal), 0);
    pid_t writers[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            ::close(startSignal[1]);
            char go;
            int status = ::read(startSignal[0], &go, 1) == 0 ? 0 : 2;  // closed: start
            try {
                RegistryKey key = registry_.createKey(Hive::LocalMachine, kDataSources);
                for (int i = 0; i < kValuesEach; ++i) {
                    std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
                    key.writeValue(name, "data of " + name);
                }
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
    }
    ::close(startSignal[0]);
    ::close(startSignal[1]);  // both writers start now
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    auto key = registry_.openKey(Hive::LocalMachine, kDataSources);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->values().size(), static_cast<size_t>(kWriters * kValuesEach));
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValuesEach; ++i) {
            std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
            EXPECT_EQ(key->readValue(name), "data of " + name);
        }
    }
}

TEST(RootSelectorTest, SelectorsZeroToThreeAreTheHives) {
    EXPECT_EQ(hiveFromRootSelector(0), Hive::ClassesRoot);
    EXPECT_EQ(hiveFromRootSelector(1), Hive::CurrentUser);
    EXPECT_EQ(hiveFromRootSelector(2), Hive::LocalMachine);
    EXPECT_EQ(hiveFromRootSelector(3), Hive::Users);
    for (long handle : {-1L, 4L, 7L, 0x80000002L}) {
        EXPECT_FALSE(hiveFromRootSelector(handle)) << handle;
    }
}

}  // namespace
}  // namespace tractview::registry
