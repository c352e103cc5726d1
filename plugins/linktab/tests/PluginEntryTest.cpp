// The plug-in as the host meets it: registration and a table opened through
// the factory the host loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "plugins/framework/PluginHost.h"
#include "plugins/framework/Registry.h"
#include "plugins/framework/Table.h"
#include "plugins/linktab/tests/OdbcTestSources.h"

extern "C" long DllRegisterServer();
extern "C" long DllUnregisterServer();

namespace {

// Gives one test a fresh temporary folder in TRACTVIEW_REGISTRY_DIR, then unsets the variable and
// removes the folder when it goes out of scope.
class ScopedRegistryDir {
  public:
    ScopedRegistryDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "linktab-registry-XXXXXX").string();
        // If mkdtemp fails, m_path stays empty and the variable is set to an empty string.
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        setenv("TRACTVIEW_REGISTRY_DIR", m_path.c_str(), 1);
    }
    ~ScopedRegistryDir() {
        unsetenv("TRACTVIEW_REGISTRY_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

  private:
    std::string m_path;
};

// Empty when the key or the value is absent, which the tests read as not registered.
std::string RegisteredFile() {
    CRegistry registry(CRegistry::Hive::LocalMachine);
    std::string data;
    if (registry.MoveTo(kAttributeTablesKey, 0))
        registry.ReadValue("linktab", data);
    return data;
}

TEST(PluginEntryTest, RegistersUnderTheAttributeTableKey) {
    ScopedRegistryDir registryDir;
    // Unregistering a plug-in that was never registered still returns 0.
    EXPECT_EQ(DllUnregisterServer(), 0) << "never registered";
    EXPECT_EQ(RegisteredFile(), "");
    EXPECT_EQ(DllRegisterServer(), 0);
    // Registering a second time also returns 0, and one value still results.
    EXPECT_EQ(DllRegisterServer(), 0);
    EXPECT_EQ(RegisteredFile(), "linktab.dll");
    EXPECT_EQ(DllUnregisterServer(), 0);
    EXPECT_EQ(RegisteredFile(), "");
}

TEST(PluginEntryTest, HostOpensATableThroughTheLoadedFactory) {
    ScopedRegistryDir registryDir;
    const char* binary = std::getenv("TRACTVIEW_BINARY_DIR");
    if (!binary)
        GTEST_SKIP() << "TRACTVIEW_BINARY_DIR is not set, so the plug-in cannot be found";
    linktab_test::TestSources& sources = linktab_test::TestSources::Get();
    std::string error;
    ASSERT_TRUE(sources.Run("lite",
                            {"DROP TABLE IF EXISTS owners", "CREATE TABLE owners (code INTEGER)",
                             "INSERT INTO owners VALUES (7)"},
                            error))
        << error;
    PluginHost host(std::string(binary) + "/bin");
    // The plug-in library is taken from the bin folder of the build output.
    ASSERT_TRUE(host.RegisterLibrary(host.LibraryPath("linktab.dll"))) << host.GetLastError();
    std::unique_ptr<EAttributeTableFactory> factory = host.LoadAttributeTableFactory("LinkTab");
    ASSERT_TRUE(factory) << host.GetLastError();
    // A table that does not exist gives null rather than a closed table.
    EXPECT_FALSE(factory->OpenAttributeTable("", "", "lite", "nothing", nullptr));
    std::unique_ptr<ETable> table = factory->OpenAttributeTable("", "", "lite", "owners", nullptr);
    ASSERT_TRUE(table);
    EXPECT_STREQ(table->GetRuntimeClass()->m_className, "SqlTable");
    std::unique_ptr<ERecordSet> rows = table->CreateRecordSet("", nullptr);
    EXPECT_STREQ(rows->GetRuntimeClass()->m_className, "SqlRecordSet");
    // The column is code but is asked for as CODE; the test expects the field lookup to ignore
    // case.
    EXPECT_EQ(rows->GetFieldValue("CODE"), EDBValue::Integer(7));
}

}  // namespace
