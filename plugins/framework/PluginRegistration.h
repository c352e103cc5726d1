// Where plug-ins are registered, and the registration every plug-in's
// DllRegisterServer and DllUnregisterServer exports perform.
//
// Each plug-in owns one string value under the key of its kind in the local
// machine hive: the value name is its data-source type name, the data its
// library file name without a folder ("draftsrc.dll").
#pragma once

#include <string>

enum class PluginKind { DataSource, AttributeTable };

inline constexpr const char kDataSourcesKey[] = "Software\\Korvath\\Vantor 2\\Data Sources";
inline constexpr const char kAttributeTablesKey[] = "Software\\Korvath\\Vantor 2\\Attribute Tables";

const char* PluginKeyPath(PluginKind kind);

// Creates the key when missing and writes the value. Always answers 0: a
// registry that cannot be written is not reported.
long RegisterPlugin(PluginKind kind, const std::string& typeName, const std::string& fileName);
// Deletes the value when the key exists; the key itself stays. Always answers 0.
long UnregisterPlugin(PluginKind kind, const std::string& typeName);
