/*
 * Default bodies for the data-source interface. A source that overrides nothing offers no
 * workspaces and cannot open, create or delete one. It also has no connection handle and reports
 * no extended error, leaving the query outputs untouched.
 */
#include "plugins/framework/DataSource.h"

#include "plugins/framework/Workspace.h"

bool EDataSource::GetWorkspaceNames(std::vector<std::string>&) {
    return false;
}

std::unique_ptr<EWorkspace> EDataSource::OpenWorkspace(const std::string&) {
    return nullptr;
}

bool EDataSource::IsFileBased() {
    return false;
}

bool EDataSource::HasWorkspace(const std::string&) {
    return false;
}

std::unique_ptr<EWorkspace> EDataSource::CreateWorkspace(const std::string&) {
    return nullptr;
}

bool EDataSource::DeleteWorkspace(const std::string&) {
    return false;
}

bool EDataSource::HasConnectionHandle() {
    return false;
}

void* EDataSource::GetConnectionHandle() {
    return nullptr;
}

bool EDataSource::HasExtendedErrorInfo() {
    return false;
}

void EDataSource::QueryExtendedErrorInfo(long&, long&, std::string&, std::string&) {}

void EDataSource::ClearExtendedErrorInfo() {}
