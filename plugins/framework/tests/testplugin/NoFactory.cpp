// A plug-in library that registers itself but lacks DllLoadFactory.
#include "plugins/framework/PluginRegistration.h"

extern "C" long DllRegisterServer() {
    return RegisterPlugin(PluginKind::DataSource, "Broken", "brokensrc.dll");
}

extern "C" long DllUnregisterServer() {
    return UnregisterPlugin(PluginKind::DataSource, "Broken");
}
