// A table of records: its fields, its key field, its indexes and the record
// sets that read it. The defaults refuse what a table cannot do.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugins/framework/ColumnStats.h"
#include "plugins/framework/DBValue.h"
#include "plugins/framework/RecordSet.h"
#include "plugins/framework/RuntimeClass.h"
#include "plugins/framework/Shapes.h"
#include "plugins/framework/TableField.h"

class ETable : public EObject {
    E_DECLARE_RUNTIME_CLASS(ETable)
  public:
    explicit ETable(std::string name) : m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }
    bool IsOpen() const { return m_isOpen; }
    const std::string& GetKeyField() const { return m_keyFieldName; }
    // The table's lock, for work that must not interleave with other threads.
    std::recursive_mutex& GetLock() const { return m_lock; }

    virtual bool Exists();
    virtual bool Create(const std::vector<ETableField>& fields);
    virtual std::vector<ETableField> GetFields();
    // Field names are compared without regard to case.
    virtual bool ContainsField(const std::string& name);
    virtual bool GetFieldDefinition(const std::string& name, ETableField& field);
    // Makes an existing field the key (an empty name clears the key).
    virtual bool SetKeyField(const std::string& name);
    virtual bool CanEdit();
    // -1 when the count is not known.
    virtual long GetNumRecords();
    virtual bool IsRandom();
    virtual bool IsFieldIndexed(const std::string& name);
    virtual bool BuildIndex(const std::string& name, bool unique);
    virtual bool RemoveIndex(const std::string& name);
    virtual bool UpdateIndices();
    virtual bool CanModifyIndex();
    virtual bool Restructure(const std::vector<ETableField>& fields);
    virtual std::string GetWorkingDirectory();
    virtual int GetCodePage();
    virtual void SetCodePage(int codePage);
    // A new record set (owned by the caller) over the records the where
    // clause selects, reading the named columns (all when null); or null.
    virtual std::unique_ptr<ERecordSet> CreateRecordSet(const std::string& where,
                                                        const std::vector<std::string>* columns);
    // The field's value in the record whose key field holds `key`; null when
    // QueryValue answers false. Holds the table's lock.
    virtual EDBValue GetValue(const std::string& field, const EDBValue& key);
    virtual bool QueryValue(const std::string& field, const EDBValue& key, EDBValue& value);
    virtual std::unique_ptr<EShape> GetShape(long featureId);
    // Fills `shape` (a point, line or polygon, by the table's shape type).
    virtual bool QueryShape(long featureId, EShape& shape);
    virtual bool ComputeColumnStats(const std::string& column, EColumnStats& stats);

    // Attribute domains (value lists and ranges) tied to fields.
    virtual bool HasDomains();
    virtual bool GetDomainNames(std::vector<std::string>& names);
    virtual std::string GetFieldDomain(const std::string& field);
    virtual bool SetFieldDomain(const std::string& field, const std::string& domain);
    virtual bool RemoveFieldDomain(const std::string& field);
    virtual bool GetDomainValues(const std::string& domain, std::vector<EDBValue>& values);
    virtual bool CreateDomain(const std::string& domain, EFieldTypeEnum type);
    virtual bool DeleteDomain(const std::string& domain);

    // Closes one opening: the table closes when every Open has been matched.
    virtual void Close();
    virtual void ClearCache();
    virtual bool Open();
    virtual bool OpenWithMode(int mode);

    // "(a) AND (b)" when both are given, else whichever is not empty.
    static std::string JoinWhereClauseWithAnd(const std::string& first, const std::string& second);

  protected:
    // Index of the field in m_fields (case-insensitive), or -1.
    int FindField(const std::string& name) const;

    std::string m_name;
    bool m_isOpen = false;
    int m_openCount = 0;
    std::string m_keyFieldName;
    std::vector<ETableField> m_fields;
    mutable std::recursive_mutex m_lock;
};
