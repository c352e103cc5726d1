/*
 * Tests plug-in registration in a file-backed registry and the loading of plug-in libraries
 * through the host. Each test points TRACTVIEW_REGISTRY_DIR at a fresh temporary folder, so
 * registrations never leak between tests; TRACTVIEW_SYSTEM_REGISTRY_DIR can add a machine folder
 * whose values are read beneath the user's. RegisterPlugin and UnregisterPlugin write values under
 * one key per plug-in kind, which ValuesOf and KeyExists read back. The host maps registered
 * Windows-style names to shared library files, loads them, and reports through GetLastError why a
 * factory could not be made.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "plugins/framework/DataSource.h"
#include "plugins/framework/FeatureTable.h"
#include "plugins/framework/PluginHost.h"
#include "plugins/framework/RecordSet.h"
#include "plugins/framework/Registry.h"
#include "plugins/framework/Workspace.h"
#include "plugins/framework/tests/TestSupport.h"

namespace {

using framework_test::BuildBinDir;
using framework_test::ScopedEnv;
using framework_test::TempDir;
using Values = std::vector<std::pair<std::string, std::string>>;

class PluginRegistry : public ::testing::Test {
  protected:
    // Reads the plug-in kind's key as name and file pairs, or nothing when the key does not exist.
    Values ValuesOf(PluginKind kind) {
        CRegistry registry(CRegistry::Hive::LocalMachine);
        if (!registry.MoveTo(PluginKeyPath(kind), 0))
            return {};
        return registry.GetValues();
    }
    bool KeyExists(PluginKind kind) {
        return CRegistry(CRegistry::Hive::LocalMachine).MoveTo(PluginKeyPath(kind), 0);
    }
    // Full path of a test library built beside the test binary.
    std::string Library(const char* name) { return (BuildBinDir() / name).string(); }

    // Declared before registryEnv, so the folder exists before the variable points at it and is
    // removed only after the variable is restored, since members are destroyed in reverse order.
    TempDir registryDir;
    ScopedEnv registryEnv{"TRACTVIEW_REGISTRY_DIR", registryDir.str()};
};

TEST_F(PluginRegistry, RegistrationRules) {
    // Unregistering what was never registered creates nothing.
    EXPECT_EQ(UnregisterPlugin(PluginKind::DataSource, "Cad"), 0);
    EXPECT_FALSE(KeyExists(PluginKind::DataSource));

    // Registering the same name twice leaves a single value, and both calls report 0.
    EXPECT_EQ(RegisterPlugin(PluginKind::DataSource, "Cad", "draftsrc.dll"), 0);
    EXPECT_EQ(RegisterPlugin(PluginKind::DataSource, "Cad", "draftsrc.dll"), 0);
    EXPECT_EQ(ValuesOf(PluginKind::DataSource), (Values{{"Cad", "draftsrc.dll"}}));

    RegisterPlugin(PluginKind::DataSource, "Kova80", "kovasrc80.dll");
    RegisterPlugin(PluginKind::DataSource, "Kova30", "kovasrc302.dll");
    RegisterPlugin(PluginKind::AttributeTable, "linktab", "linktab.dll");
    // Removing one name leaves the kind's other values and the other kind's key untouched.
    EXPECT_EQ(UnregisterPlugin(PluginKind::DataSource, "Kova80"), 0);
    EXPECT_EQ(ValuesOf(PluginKind::DataSource),
              (Values{{"Cad", "draftsrc.dll"}, {"Kova30", "kovasrc302.dll"}}));
    EXPECT_EQ(UnregisterPlugin(PluginKind::DataSource, "Kova80"), 0);  // again: unchanged
    EXPECT_EQ(ValuesOf(PluginKind::DataSource).size(), 2u);
    EXPECT_EQ(ValuesOf(PluginKind::AttributeTable), (Values{{"linktab", "linktab.dll"}}));

    // The key stays when its last value goes.
    UnregisterPlugin(PluginKind::AttributeTable, "linktab");
    EXPECT_TRUE(KeyExists(PluginKind::AttributeTable));
    EXPECT_TRUE(ValuesOf(PluginKind::AttributeTable).empty());
}

TEST_F(PluginRegistry, LibraryNamesMapToOurs) {
    // The host drops a .dll ending in any case, keeps the stem's case, and adds the lib prefix and
    // .so ending unless they are already there.
    EXPECT_EQ(PluginHost::LibraryFileName("draftsrc.dll"), "libdraftsrc.so");
    EXPECT_EQ(PluginHost::LibraryFileName("KOVASRC302.DLL"), "libKOVASRC302.so");
    EXPECT_EQ(PluginHost::LibraryFileName("linktab"), "liblinktab.so");
    EXPECT_EQ(PluginHost::LibraryFileName("libfoo.so"), "libfoo.so");
    EXPECT_EQ(PluginHost::LibraryFileName("foo.so"), "libfoo.so");
    EXPECT_EQ(PluginHost("/opt/tv").LibraryPath("draftsrc.dll"), "/opt/tv/libdraftsrc.so");
}

// Package installation registers plug-ins in the machine's registry; a user's
// own registrations sit over them, and neither side's changes reach the other.
TEST_F(PluginRegistry, UserRegistrationsSitOverTheMachines) {
    TempDir machineDir;
    {
        ScopedEnv asInstaller{"TRACTVIEW_REGISTRY_DIR", machineDir.str()};
        RegisterPlugin(PluginKind::DataSource, "Cad", "draftsrc.dll");
        RegisterPlugin(PluginKind::DataSource, "Kova80", "kovasrc80.dll");
    }
    EXPECT_FALSE(KeyExists(PluginKind::DataSource)) << "a chosen registry folder stands alone";

    ScopedEnv machine{"TRACTVIEW_SYSTEM_REGISTRY_DIR", machineDir.str()};
    EXPECT_TRUE(KeyExists(PluginKind::DataSource));
    EXPECT_EQ(ValuesOf(PluginKind::DataSource),
              (Values{{"Cad", "draftsrc.dll"}, {"Kova80", "kovasrc80.dll"}}));

    // Names match without regard to case, so the user's CAD hides the machine's Cad, and the
    // merged list shows the user's spelling and file.
    RegisterPlugin(PluginKind::DataSource, "CAD", "mydraft.dll");
    UnregisterPlugin(PluginKind::DataSource, "Kova80");  // the machine's: out of reach
    EXPECT_EQ(ValuesOf(PluginKind::DataSource),
              (Values{{"CAD", "mydraft.dll"}, {"Kova80", "kovasrc80.dll"}}));

    {
        ScopedEnv asInstaller{"TRACTVIEW_REGISTRY_DIR", machineDir.str()};
        ScopedEnv alone{"TRACTVIEW_SYSTEM_REGISTRY_DIR", ""};
        UnregisterPlugin(PluginKind::DataSource, "Cad");
        UnregisterPlugin(PluginKind::DataSource, "Kova80");
        EXPECT_TRUE(ValuesOf(PluginKind::DataSource).empty());
    }
    // The user's own value outlives the machine's removal of both its entries.
    EXPECT_EQ(ValuesOf(PluginKind::DataSource), (Values{{"CAD", "mydraft.dll"}}));
}

TEST_F(PluginRegistry, HostLoadsARegisteredPlugin) {
    PluginHost host(BuildBinDir().string());
    // RegisterLibrary records the library under a Windows-style name, testsrc.dll for
    // libtestsrc.so, and that entry is what LoadDataSourceFactory finds by type name.
    ASSERT_TRUE(host.RegisterLibrary(Library("libtestsrc.so"))) << host.GetLastError();
    ASSERT_EQ(host.ListPlugins().size(), 1u);
    EXPECT_EQ(host.ListPlugins()[0].registeredFile, "testsrc.dll");

    std::unique_ptr<EDataSourceFactory> factory = host.LoadDataSourceFactory("testsrc");
    ASSERT_NE(factory, nullptr) << host.GetLastError();
    // m_lastError is static, so each CanConnect call overwrites it: 5 after the refused call with
    // a server, 0 after the accepted one.
    EXPECT_FALSE(factory->CanConnect("server", "", "", "demo"));
    EXPECT_EQ(EDataSourceFactory::m_lastError, 5);
    EXPECT_TRUE(factory->CanConnect("", "", "", "demo"));
    EXPECT_EQ(EDataSourceFactory::m_lastError, 0);

    std::unique_ptr<EDataSource> source = factory->CreateDataSource("", "", "", "demo");
    ASSERT_NE(source, nullptr);
    std::unique_ptr<EWorkspace> workspace = source->OpenWorkspace("Field");
    ASSERT_NE(workspace, nullptr);
    std::vector<std::string> tables;
    ASSERT_TRUE(workspace->GetTableNames(tables, nullptr));
    ASSERT_EQ(tables, (std::vector<std::string>{"wells"}));
    std::unique_ptr<ETable> table = workspace->OpenTable("wells");
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->Open());
    auto* features = dynamic_cast<EFeatureTable*>(table.get());
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(features->GetShapeType(), EShape::kPoint);
    // The plug-in's sample table answers a LIKE clause, and DEPTH renders as text through the
    // value's own rules.
    std::unique_ptr<ERecordSet> recordSet = table->CreateRecordSet("NAME LIKE 'b%'", nullptr);
    ASSERT_NE(recordSet, nullptr);
    ASSERT_FALSE(recordSet->IsEOF());
    EXPECT_EQ(recordSet->GetFieldValue("DEPTH").GetString(), "30.25");

    // Objects made by the plug-in are destroyed through their virtual
    // destructors, here in reverse order of making; the sanitizers check it.
    recordSet.reset();
    table.reset();
    workspace.reset();
    source.reset();
    factory.reset();

    ASSERT_TRUE(host.UnregisterLibrary(Library("libtestsrc.so")));
    EXPECT_TRUE(host.ListPlugins().empty());
    // After unregistering, the lookup fails and the error names the type as it was asked for.
    EXPECT_EQ(host.LoadDataSourceFactory("TestSrc"), nullptr);
    EXPECT_EQ(host.GetLastError(), "no data source plug-in is registered as \"TestSrc\"");
}

TEST_F(PluginRegistry, AttributeTablePlugin) {
    PluginHost host(BuildBinDir().string());
    ASSERT_TRUE(host.RegisterLibrary(Library("libtesttab.so"))) << host.GetLastError();
    EXPECT_EQ(host.LoadDataSourceFactory("testtab"), nullptr);  // registered under the other key
    // Type names are looked up without regard to case.
    std::unique_ptr<EAttributeTableFactory> factory = host.LoadAttributeTableFactory("TESTTAB");
    ASSERT_NE(factory, nullptr) << host.GetLastError();
    // An unknown table name yields null rather than an empty table.
    EXPECT_EQ(factory->OpenAttributeTable("", "", "registry", "nosuch", nullptr), nullptr);
    std::unique_ptr<ETable> table =
        factory->OpenAttributeTable("", "", "registry", "owners", nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetValue("OWNER", EDBValue::Integer(104)).GetString(), "North Mining");
}

TEST_F(PluginRegistry, BrokenPluginsAreReported) {
    TempDir programDir;
    // The program folder holds a text file posing as a library and copies of two real test
    // libraries; the registrations name a file that is not a library, one that does not exist, and
    // an attribute-table plug-in under the data-source key.
    std::ofstream(programDir.str("libnotalib.so")) << "this is not a shared library\n";
    std::filesystem::copy_file(Library("libtesttab.so"), programDir.str("libtesttab.so"));
    std::filesystem::copy_file(Library("libbrokensrc.so"), programDir.str("libbrokensrc.so"));
    RegisterPlugin(PluginKind::DataSource, "NotALib", "notalib.dll");
    RegisterPlugin(PluginKind::DataSource, "Missing", "missing.dll");
    RegisterPlugin(PluginKind::DataSource, "WrongKind", "testtab.dll");

    PluginHost host(programDir.str());
    // Registering libbrokensrc.so succeeds, so its failure shows only when a factory is loaded.
    ASSERT_TRUE(host.RegisterLibrary(programDir.str("libbrokensrc.so")));
    struct Case {
        const char* type;
        const char* reported;
    };
    const Case cases[] = {
        {"NotALib", "cannot load plug-in library"},
        {"Missing", "cannot load plug-in library"},
        {"Broken", "has no DllLoadFactory export"},
        {"WrongKind", "does not make a data-source factory"},
        {"Unknown", "no data source plug-in is registered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(host.LoadDataSourceFactory(c.type), nullptr);
        // Errors are matched by a fragment, so the message can carry extra detail around it.
        EXPECT_NE(host.GetLastError().find(c.reported), std::string::npos) << host.GetLastError();
    }
    // Registering a file that cannot be loaded fails outright and leaves an error message.
    EXPECT_FALSE(host.RegisterLibrary(programDir.str("libnotalib.so")));
    EXPECT_FALSE(host.GetLastError().empty());
}

}  // namespace
