// The objects a plug-in's DllLoadFactory export hands to the host.
#pragma once

#include <memory>
#include <string>

#include "plugins/framework/RuntimeClass.h"

class EDataSource;
class ETable;

class Factory : public EObject {
    E_DECLARE_RUNTIME_CLASS(Factory)
};

class EDataSourceFactory : public Factory {
    E_DECLARE_RUNTIME_CLASS(EDataSourceFactory)
  public:
    // Checks the four connection strings without connecting anywhere.
    virtual bool CanConnect(const std::string& server, const std::string& user,
                            const std::string& password, const std::string& database);
    // A new data source owned by the caller, or null.
    virtual std::unique_ptr<EDataSource> CreateDataSource(const std::string& server,
                                                          const std::string& user,
                                                          const std::string& password,
                                                          const std::string& database);

    // Why the last CanConnect or CreateDataSource failed: 0 no error, 5 a
    // connection string missing or malformed, 7 no such folder, 8 not a
    // folder, or a server's own code.
    static int m_lastError;
};

class EAttributeTableFactory : public Factory {
    E_DECLARE_RUNTIME_CLASS(EAttributeTableFactory)
  public:
    // A new open table owned by the caller, or null. `reserved` is unused.
    virtual std::unique_ptr<ETable> OpenAttributeTable(const std::string& user,
                                                       const std::string& password,
                                                       const std::string& dataSourceName,
                                                       const std::string& tableName,
                                                       void* reserved);
};

// What a plug-in library exports, by these undecorated names.
extern "C" {
using DllRegisterServerFunction = long (*)();
using DllUnregisterServerFunction = long (*)();
using DllLoadFactoryFunction = Factory* (*)();
}
