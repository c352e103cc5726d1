// An attribute-table plug-in for the host and tool tests: data source name
// "registry" offers the table "owners", keyed by CODE.
#include <new>

#include "plugins/framework/Factory.h"
#include "plugins/framework/PluginRegistration.h"
#include "plugins/framework/tests/testplugin/MemoryTables.h"

namespace {

// Serves only data source "registry", table "owners"; any other pair gives nullptr.
class TestTableFactory : public EAttributeTableFactory {
  public:
    std::unique_ptr<ETable> OpenAttributeTable(const std::string&, const std::string&,
                                               const std::string& dataSourceName,
                                               const std::string& tableName, void*) override {
        if (dataSourceName != "registry" || tableName != "owners")
            return nullptr;
        // Keyed by CODE, so QueryValue of OWNER with key 101 gives "North Mining".
        auto table = std::make_unique<MemoryAttributeTable>(tableName, SampleOwners(), "CODE");
        // Returned already opened, which counts one open.
        table->Open();
        return table;
    }
};

}  // namespace

extern "C" long DllRegisterServer() {
    return RegisterPlugin(PluginKind::AttributeTable, "testtab", "testtab.dll");
}

extern "C" long DllUnregisterServer() {
    return UnregisterPlugin(PluginKind::AttributeTable, "testtab");
}

extern "C" Factory* DllLoadFactory() {
    // The nothrow form gives null on allocation failure instead of throwing.
    return new (std::nothrow) TestTableFactory;
}
