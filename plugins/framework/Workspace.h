// A workspace lists and opens the tables of a data source.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/RuntimeClass.h"

class EDataSource;
class ETable;

// Named properties that callers attach to a workspace or table, kept under
// the owner's name and a companion metadata name (name + ".META").
class EUserData {
  public:
    EUserData(EDataSource* dataSource, std::string metaName, std::string name)
        : m_dataSource(dataSource), m_metaName(std::move(metaName)), m_name(std::move(name)) {}

    EDataSource* GetDataSource() const { return m_dataSource; }
    const std::string& GetMetaName() const { return m_metaName; }
    const std::string& GetName() const { return m_name; }

    void SetProperty(const std::string& key, const std::string& value) {
        m_properties[key] = value;
    }
    bool GetProperty(const std::string& key, std::string& value) const;

  private:
    EDataSource* m_dataSource;  // not owned
    std::string m_metaName;
    std::string m_name;
    std::map<std::string, std::string> m_properties;
};

class EWorkspace : public EObject {
    E_DECLARE_RUNTIME_CLASS(EWorkspace)
  public:
    // Appends the names of the tables of `kind` (any kind when null).
    virtual bool GetTableNames(std::vector<std::string>& names, const ERuntimeClass* kind);
    // A new table owned by the caller, or null. Feature tables are
    // EFeatureTable objects; a table that failed to open may be returned
    // closed, so callers test IsOpen().
    virtual std::unique_ptr<ETable> OpenTable(const std::string& name);
    virtual const ERuntimeClass* GetDefaultTableKind();
    virtual bool CanCreateTable();
    virtual bool CreateTable(const std::string& name);
    virtual bool DeleteTable(const std::string& name);
    virtual bool RenameTable(const std::string& name, const std::string& newName);
    virtual std::string GetName();
    virtual EUserData* GetUserData();
    // Plain attribute tables by table name, for workspaces that have them.
    virtual std::unique_ptr<ETable> OpenAttributeTable(const std::string& name);
    virtual bool HasAttributeTables();
};
