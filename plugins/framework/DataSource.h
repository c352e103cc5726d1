// A data source: a connection (folder, server, ...) that offers workspaces.
#pragma once

#include <memory>
#include <string>
#include <vector>

class EWorkspace;

class EDataSource {
  public:
    virtual ~EDataSource() = default;

    // Appends the names of the workspaces the source offers.
    virtual bool GetWorkspaceNames(std::vector<std::string>& names);
    // A new workspace owned by the caller, or null.
    virtual std::unique_ptr<EWorkspace> OpenWorkspace(const std::string& name);
    // True for sources whose tables are files in a folder.
    virtual bool IsFileBased();
    virtual bool HasWorkspace(const std::string& name);
    virtual std::unique_ptr<EWorkspace> CreateWorkspace(const std::string& name);
    virtual bool DeleteWorkspace(const std::string& name);
    virtual bool HasConnectionHandle();
    virtual void* GetConnectionHandle();
    virtual bool HasExtendedErrorInfo();
    // The source's last error: code, the database's own code and both messages.
    // Leaves the outputs alone when there is nothing to tell.
    virtual void QueryExtendedErrorInfo(long& code, long& extendedCode, std::string& message,
                                        std::string& sqlMessage);
    virtual void ClearExtendedErrorInfo();
};
