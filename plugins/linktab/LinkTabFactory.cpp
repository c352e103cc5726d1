// The plug-in's exports: registration under the attribute-table key and the
// factory that opens ODBC tables.
#include <new>

#include "plugins/framework/Factory.h"
#include "plugins/framework/PluginRegistration.h"
#include "plugins/linktab/SqlTable.h"

namespace {

class LinkTabFactory : public EAttributeTableFactory {
  public:
    // Throws EException when there is no ODBC environment.
    std::unique_ptr<ETable> OpenAttributeTable(const std::string& user, const std::string& password,
                                               const std::string& dataSourceName,
                                               const std::string& tableName, void*) override {
        auto table = std::make_unique<SqlTable>(user, password, dataSourceName, tableName);
        if (!table->IsOpen())
            return nullptr;
        return table;
    }
};

}  // namespace

extern "C" long DllRegisterServer() {
    return RegisterPlugin(PluginKind::AttributeTable, "linktab", "linktab.dll");
}

extern "C" long DllUnregisterServer() {
    return UnregisterPlugin(PluginKind::AttributeTable, "linktab");
}

extern "C" Factory* DllLoadFactory() {
    return new (std::nothrow) LinkTabFactory;
}
