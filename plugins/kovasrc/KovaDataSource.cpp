/*
 * A data source enters itself in the factory's shared source list when built and clears its entry
 * when destroyed. It offers one workspace, "Default", and hands error queries and clears to its
 * connection.
 */
#include "plugins/kovasrc/KovaDataSource.h"

#include "plugins/framework/Factory.h"
#include "plugins/kovasrc/KovaWorkspace.h"

KovaDataSource::KovaDataSource(std::string host, std::string database, std::string user,
                               KovaConnection* connection, std::shared_ptr<KovaSourceList> list)
    : m_host(std::move(host)),
      m_database(std::move(database)),
      m_user(std::move(user)),
      m_connection(connection),
      m_list(list),
      m_index(list->counter++) {
    // Indices come from the counter and are never reused, so each new source grows the vector by
    // one slot. The slot of a destroyed source stays null.
    list->sources.resize(m_index + 1, nullptr);
    list->sources[m_index] = this;
}

KovaDataSource::~KovaDataSource() {
    // When the factory and its list are gone, the lock fails and there is no entry left to clear.
    if (std::shared_ptr<KovaSourceList> list = m_list.lock())
        list->sources[m_index] = nullptr;
}

bool KovaDataSource::GetWorkspaceNames(std::vector<std::string>& names) {
    names.push_back("Default");
    return true;
}

std::unique_ptr<EWorkspace> KovaDataSource::OpenWorkspace(const std::string& name) {
    return std::make_unique<KovaWorkspace>(*this, name);
}

void KovaDataSource::QueryExtendedErrorInfo(long& code, long& extendedCode, std::string& message,
                                            std::string& sqlMessage) {
    if (m_connection)
        m_connection->QueryError(code, extendedCode, message, sqlMessage);
}

void KovaDataSource::ClearExtendedErrorInfo() {
    if (!m_connection)
        return;
    // Clearing resets the factory-wide last error as well as the connection's record, but only
    // when there is a connection.
    EDataSourceFactory::m_lastError = 0;
    m_connection->ClearError();
}
