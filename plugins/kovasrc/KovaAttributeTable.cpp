/*
 * Opens a plain server table in the constructor by asking for its permissions and describing its
 * columns, then makes record sets over it that run their query at once. The open state decides
 * whether CreateRecordSet answers a record set or null.
 */
#include "plugins/kovasrc/KovaAttributeTable.h"

#include "plugins/kovasrc/EKovaAttRecordSet.h"

E_IMPLEMENT_RUNTIME_CLASS(KovaAttributeTable, EAttributeTable)

KovaAttributeTable::KovaAttributeTable(KovaConnection* connection, std::string table)
    : EAttributeTable(std::move(table)), m_connection(connection) {
    // The && skips describing the columns when the permission call fails. The empty spatial column
    // means no column becomes a shape field, and the null position pointer means no spatial
    // position is kept.
    m_isOpen = m_connection->Record(KV_table_get_permissions(m_connection.handle(), m_name.c_str(),
                                                             &m_permissions)) == KV_SUCCESS &&
               DescribeColumns(*m_connection, m_name, "", "", {}, m_fields, m_select, nullptr) ==
                   KV_SUCCESS;
    // An open table starts with one opening; a table that failed to open starts with none.
    m_openCount = m_isOpen ? 1 : 0;
}

std::unique_ptr<ERecordSet> KovaAttributeTable::CreateRecordSet(
    const std::string& where, const std::vector<std::string>* columns) {
    if (!m_isOpen)
        return nullptr;
    // The record set keeps a reference to this table, so the table must outlive it.
    auto recordSet = std::make_unique<EKovaAttRecordSet>(*this, columns);
    recordSet->Query(where);
    return recordSet;
}
