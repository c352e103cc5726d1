/*
 * Reads and writes a data-source type's string options through CRegistry. They live under a key
 * made of the data sources' key, a backslash and the type name.
 */
#include "plugins/framework/DataSourceOptions.h"

#include "plugins/framework/PluginRegistration.h"
#include "plugins/framework/Registry.h"

std::string DataSourceOptionsKey(const std::string& typeName) {
    return std::string(kDataSourcesKey) + "\\" + typeName;
}

std::optional<std::string> ReadDataSourceOption(const std::string& typeName,
                                                const std::string& name) {
    // The current user is tried before the machine, so a user's value hides the machine's. A hive
    // whose key or value is missing is skipped.
    for (CRegistry::Hive hive : {CRegistry::Hive::CurrentUser, CRegistry::Hive::LocalMachine}) {
        CRegistry registry(hive);
        std::string data;
        if (registry.MoveTo(DataSourceOptionsKey(typeName), 0) && registry.ReadValue(name, data)) {
            return data;
        }
    }
    return std::nullopt;
}

bool WriteDataSourceOption(const std::string& typeName, const std::string& name,
                           const std::string& data) {
    CRegistry registry(CRegistry::Hive::CurrentUser);
    return registry.MoveTo(DataSourceOptionsKey(typeName), 1) && registry.WriteValue(name, data);
}
