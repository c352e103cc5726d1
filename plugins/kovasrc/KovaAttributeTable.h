// A plain table of the server, opened by its table name.
#pragma once

#include <string>
#include <vector>

#include "plugins/framework/AttributeTable.h"
#include "plugins/kovasrc/KovaColumns.h"

class KovaAttributeTable : public EAttributeTable {
    E_DECLARE_RUNTIME_CLASS(KovaAttributeTable)
  public:
    // Tells this plug-in's tables from others' in related-table joins.
    static constexpr int kCacheSizeMark = -10;

    // The table is open only when both the permission call and the column description succeed.
    KovaAttributeTable(KovaConnection* connection, std::string table);

    // Answers the mark instead of a real size. This keeps the value recognizable to join code,
    // which is why SetCacheSize drops any size it is given.
    int GetCacheSize() override { return kCacheSizeMark; }
    void SetCacheSize(int) override {}
    // Answers true even when opening failed, so callers must rely on CreateRecordSet returning
    // null.
    bool Exists() override { return true; }
    std::unique_ptr<ERecordSet> CreateRecordSet(const std::string& where,
                                                const std::vector<std::string>* columns) override;

    KovaConnection* GetConnection() const { return m_connection.get(); }
    // Entries are "<table>.<column>" with their field index; blob columns keep -1.
    const std::vector<KovaSelectColumn>& GetSelectList() const { return m_select; }
    int32_t GetPermissions() const { return m_permissions; }

  private:
    // Raises the connection's use count for the life of this table.
    KovaConnectionHold m_connection;
    std::vector<KovaSelectColumn> m_select;
    int32_t m_permissions = 0;
};
