// The one workspace of a server data source: lists the layers, opens them as
// feature tables and plain tables as attribute tables.
#pragma once

#include <string>

#include "plugins/framework/Workspace.h"
#include "plugins/kovasrc/KovaConnection.h"

class KovaDataSource;

class KovaWorkspace : public EWorkspace {
    E_DECLARE_RUNTIME_CLASS(KovaWorkspace)
  public:
    KovaWorkspace(KovaDataSource& dataSource, std::string name);

    // Layer names are "<table>.<spatial column>.<kind>", the kind one of
    // "Polygons", "Lines", "Points", "MultiPoints" and "Annotations".
    bool GetTableNames(std::vector<std::string>& names, const ERuntimeClass* kind) override;
    std::unique_ptr<ETable> OpenTable(const std::string& name) override;
    const ERuntimeClass* GetDefaultTableKind() override;
    std::string GetName() override { return m_name; }
    EUserData* GetUserData() override { return &m_userData; }
    std::unique_ptr<ETable> OpenAttributeTable(const std::string& name) override;
    bool HasAttributeTables() override { return true; }

  private:
    std::string m_name;
    EUserData m_userData;
    KovaConnectionHold m_connection;
    std::string m_host;
    std::string m_database;
};
