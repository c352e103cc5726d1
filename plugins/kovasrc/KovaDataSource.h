// A data source on the spatial server: one connection and its one workspace.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/DataSource.h"
#include "plugins/kovasrc/KovaConnection.h"

class KovaDataSource;

// The data sources a factory made, each at the index it was given. Shared with
// the data sources, so one that outlives its factory can still clear its entry.
struct KovaSourceList {
    int counter = 0;
    std::vector<KovaDataSource*> sources;
};

class KovaDataSource : public EDataSource {
  public:
    KovaDataSource(std::string host, std::string database, std::string user,
                   KovaConnection* connection, std::shared_ptr<KovaSourceList> list);
    ~KovaDataSource() override;

    const std::string& GetHost() const { return m_host; }
    const std::string& GetDatabase() const { return m_database; }
    const std::string& GetUser() const { return m_user; }
    KovaConnection* GetConnection() const { return m_connection.get(); }

    bool GetWorkspaceNames(std::vector<std::string>& names) override;
    std::unique_ptr<EWorkspace> OpenWorkspace(const std::string& name) override;
    bool IsFileBased() override { return false; }
    bool HasWorkspace(const std::string& name) override { return name == "Default"; }
    bool HasConnectionHandle() override { return true; }
    void* GetConnectionHandle() override { return m_connection.handle(); }
    bool HasExtendedErrorInfo() override { return true; }
    void QueryExtendedErrorInfo(long& code, long& extendedCode, std::string& message,
                                std::string& sqlMessage) override;
    void ClearExtendedErrorInfo() override;

  private:
    std::string m_host;
    std::string m_database;
    std::string m_user;
    KovaConnectionHold m_connection;
    std::weak_ptr<KovaSourceList> m_list;
    int m_index;
};
