/*
 * Writes or removes a plug-in's value under the key of its kind in the local machine hive, through
 * CRegistry, whose changes land in the user's registry layer.
 */
#include "plugins/framework/PluginRegistration.h"

#include "plugins/framework/Registry.h"

const char* PluginKeyPath(PluginKind kind) {
    return kind == PluginKind::DataSource ? kDataSourcesKey : kAttributeTablesKey;
}

long RegisterPlugin(PluginKind kind, const std::string& typeName, const std::string& fileName) {
    CRegistry registry(CRegistry::Hive::LocalMachine);
    // Registering asks MoveTo to create the key and its parents, while unregistering passes 0 so
    // that a missing key is left as it is.
    if (registry.MoveTo(PluginKeyPath(kind), 1))
        registry.WriteValue(typeName, fileName);
    return 0;
}

long UnregisterPlugin(PluginKind kind, const std::string& typeName) {
    CRegistry registry(CRegistry::Hive::LocalMachine);
    if (registry.MoveTo(PluginKeyPath(kind), 0))
        registry.DeleteValue(typeName);
    return 0;
}
