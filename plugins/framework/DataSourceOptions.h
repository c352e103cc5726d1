// Options of a kind of data source: string values under a key of its own beneath
// the data sources' key ("...\Data Sources\<type name>"). A data source reads
// them when it is made, the current user's value before the machine's; a
// program that offers an option to its user writes the current user's.
#pragma once

#include <optional>
#include <string>

std::string DataSourceOptionsKey(const std::string& typeName);

// The value, or nothing when neither hive holds it.
std::optional<std::string> ReadDataSourceOption(const std::string& typeName,
                                                const std::string& name);

// Writes the current user's value, creating the key when missing; false when
// the registry cannot be written.
bool WriteDataSourceOption(const std::string& typeName, const std::string& name,
                           const std::string& data);
