// The three exports through which the framework registers and loads the CAD
// data source.
#include <new>

#include "plugins/draftsrc/source/CadDataSourceFactory.h"
#include "plugins/draftsrc/source/CadReadOption.h"
#include "plugins/framework/PluginRegistration.h"

extern "C" long DllRegisterServer() {
    return RegisterPlugin(PluginKind::DataSource, draftsrc::kCadTypeName, "draftsrc.dll");
}

extern "C" long DllUnregisterServer() {
    return UnregisterPlugin(PluginKind::DataSource, "Cad");
}

extern "C" Factory* DllLoadFactory() {
    return new (std::nothrow) draftsrc::CadDataSourceFactory;
}
