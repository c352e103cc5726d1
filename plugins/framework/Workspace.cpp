/*
 * Gives EUserData its property lookup and EWorkspace its base behaviour. In that base, every
 * operation refuses or returns nothing except GetDefaultTableKind, which names ETable's runtime
 * class.
 */
#include "plugins/framework/Workspace.h"

#include "plugins/framework/Table.h"

bool EUserData::GetProperty(const std::string& key, std::string& value) const {
    // A missing key returns false and leaves value untouched, so callers can preset a default.
    auto it = m_properties.find(key);
    if (it == m_properties.end())
        return false;
    value = it->second;
    return true;
}

E_IMPLEMENT_RUNTIME_CLASS(EWorkspace, EObject)

bool EWorkspace::GetTableNames(std::vector<std::string>&, const ERuntimeClass*) {
    return false;
}

std::unique_ptr<ETable> EWorkspace::OpenTable(const std::string&) {
    return nullptr;
}

// Names the plain ETable class as the kind of table the workspace offers by default.
const ERuntimeClass* EWorkspace::GetDefaultTableKind() {
    return &ETable::classETable;
}

bool EWorkspace::CanCreateTable() {
    return false;
}

bool EWorkspace::CreateTable(const std::string&) {
    return false;
}

bool EWorkspace::DeleteTable(const std::string&) {
    return false;
}

bool EWorkspace::RenameTable(const std::string&, const std::string&) {
    return false;
}

std::string EWorkspace::GetName() {
    return {};
}

EUserData* EWorkspace::GetUserData() {
    return nullptr;
}

std::unique_ptr<ETable> EWorkspace::OpenAttributeTable(const std::string&) {
    return nullptr;
}

bool EWorkspace::HasAttributeTables() {
    return false;
}
