// A data-source plug-in for the host and tool tests. Server empty and
// database "demo" connect; database "offline" connects but its workspace
// cannot be opened, which the source reports as extended error info.
#include <new>

#include "plugins/framework/DataSource.h"
#include "plugins/framework/Factory.h"
#include "plugins/framework/PluginRegistration.h"
#include "plugins/framework/Workspace.h"
#include "plugins/framework/tests/testplugin/MemoryTables.h"

namespace {

// A single workspace, "Field", whose only table is the point feature table "wells".
class TestWorkspace : public EWorkspace {
  public:
    explicit TestWorkspace(EDataSource* source) : m_userData(source, "Field.META", "Field") {}

    // A null kind or the feature-table kind lists "wells". Any other kind fails without adding
    // names.
    bool GetTableNames(std::vector<std::string>& names, const ERuntimeClass* kind) override {
        if (kind && kind != &EFeatureTable::classEFeatureTable)
            return false;
        names.push_back("wells");
        return true;
    }
    std::unique_ptr<ETable> OpenTable(const std::string& name) override {
        if (name != "wells")
            return nullptr;
        // Each open builds a new table with its own copy of the sample wells.
        return std::make_unique<MemoryFeatureTable>(name, SampleWells());
    }
    const ERuntimeClass* GetDefaultTableKind() override {
        return &EFeatureTable::classEFeatureTable;
    }
    std::string GetName() override { return "Field"; }
    EUserData* GetUserData() override { return &m_userData; }

  private:
    EUserData m_userData;
};

// A data source whose workspace opens only when it was created online.
class TestDataSource : public EDataSource {
  public:
    explicit TestDataSource(bool online) : m_online(online) {}

    bool GetWorkspaceNames(std::vector<std::string>& names) override {
        names.push_back("Field");
        return true;
    }
    std::unique_ptr<EWorkspace> OpenWorkspace(const std::string& name) override {
        // An offline source, or any name other than "Field", records code -7 and a message for
        // QueryExtendedErrorInfo. A later success does not clear them.
        if (!m_online || name != "Field") {
            m_errorCode = -7;
            m_message = "workspace " + name + " is offline";
            return nullptr;
        }
        return std::make_unique<TestWorkspace>(this);
    }
    // Reports "Field" even when offline, so lookup succeeds while opening fails.
    bool HasWorkspace(const std::string& name) override { return name == "Field"; }
    bool HasExtendedErrorInfo() override { return true; }
    void QueryExtendedErrorInfo(long& code, long& extendedCode, std::string& message,
                                std::string& sqlMessage) override {
        code = m_errorCode;
        extendedCode = 0;
        message = m_message;
        sqlMessage.clear();
    }
    void ClearExtendedErrorInfo() override {
        m_errorCode = 0;
        m_message.clear();
    }

  private:
    bool m_online;
    long m_errorCode = 0;
    std::string m_message;
};

class TestSourceFactory : public EDataSourceFactory {
  public:
    // User and password are ignored. The last error is reset on every call and set to 5 on
    // refusal. For example, an empty server with database "offline" passes, while server "x" with
    // "demo" is refused.
    bool CanConnect(const std::string& server, const std::string&, const std::string&,
                    const std::string& database) override {
        m_lastError = 0;
        if (!server.empty() || (database != "demo" && database != "offline")) {
            m_lastError = 5;
            return false;
        }
        return true;
    }
    std::unique_ptr<EDataSource> CreateDataSource(const std::string& server,
                                                  const std::string& user,
                                                  const std::string& password,
                                                  const std::string& database) override {
        if (!CanConnect(server, user, password, database))
            return nullptr;
        // Only "demo" is online; "offline" gets a source whose workspace cannot be opened.
        return std::make_unique<TestDataSource>(database == "demo");
    }
};

}  // namespace

extern "C" long DllRegisterServer() {
    return RegisterPlugin(PluginKind::DataSource, "TestSrc", "testsrc.dll");
}

extern "C" long DllUnregisterServer() {
    return UnregisterPlugin(PluginKind::DataSource, "TestSrc");
}

extern "C" Factory* DllLoadFactory() {
    // The nothrow form gives a null factory on allocation failure instead of throwing across the C
    // boundary.
    return new (std::nothrow) TestSourceFactory;
}
