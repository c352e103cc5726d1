// The plug-in's exports: registration under the data-source key and the
// factory that connects to the server, sharing one connection among the data
// sources it made for the same host, database and user.
#include <new>

#include "plugins/framework/Factory.h"
#include "plugins/framework/PluginRegistration.h"
#include "plugins/framework/TextCompare.h"
#include "plugins/kovasrc/KovaBuild.h"
#include "plugins/kovasrc/KovaDataSource.h"

namespace {

// Needs a colon anywhere in the string and kKovaServerPrefix at its start, compared without regard
// to case. A string shorter than the prefix fails before substr is compared.
bool HasServerPrefix(const std::string& server) {
    const std::string prefix = kKovaServerPrefix;
    return server.find(':') != std::string::npos && server.size() >= prefix.size() &&
           EqualsIgnoreCase(server.substr(0, prefix.size()), prefix);
}

class KovaFactory : public EDataSourceFactory {
  public:
    bool CanConnect(const std::string& server, const std::string& user, const std::string&,
                    const std::string& database) override {
        // Only the strings are checked and the server is never contacted. Success leaves 0 in
        // m_lastError and any rejection leaves 5.
        m_lastError = 0;
        if (server.empty() || !HasServerPrefix(server) || user.empty() || database.empty()) {
            m_lastError = 5;
            return false;
        }
        return true;
    }

    std::unique_ptr<EDataSource> CreateDataSource(const std::string& server,
                                                  const std::string& user,
                                                  const std::string& password,
                                                  const std::string& database) override {
        // A string without the prefix gives null and leaves m_lastError as it was.
        if (!HasServerPrefix(server))
            return nullptr;
        // The host is everything after the first colon, so "ab:h/x" gives "h/x".
        const std::string host = server.substr(server.find(':') + 1);
        // A live connection of an existing source for the same host, database and user is reused
        // before a new one is opened. The password takes no part in the match.
        KovaConnection* connection = FindShared(host, database, user);
        if (!connection)
            connection = Connect(host, database, user, password);
        if (!connection)
            return nullptr;
        // Passing m_sources lets the new source enter itself in the list that FindShared scans.
        return std::make_unique<KovaDataSource>(host, database, user, connection, m_sources);
    }

  private:
    // A connection the server dropped is not shared: a new data source gets a
    // live one.
    static bool IsLost(const KovaConnection& connection) {
        long code = 0, extendedCode = 0;
        std::string message, sqlMessage;
        connection.QueryError(code, extendedCode, message, sqlMessage);
        return code == KV_CONNECTION_LOST;
    }

    KovaConnection* FindShared(const std::string& host, const std::string& database,
                               const std::string& user) const {
        // Null slots belong to destroyed sources and are skipped, as are sources without a
        // connection and those whose connection is lost.
        for (KovaDataSource* source : m_sources->sources) {
            if (source && source->GetConnection() && !IsLost(*source->GetConnection()) &&
                EqualsIgnoreCase(source->GetHost(), host) &&
                EqualsIgnoreCase(source->GetDatabase(), database) &&
                EqualsIgnoreCase(source->GetUser(), user))
                return source->GetConnection();
        }
        return nullptr;
    }

    // The database string is "instance:database"; without a colon it names
    // the instance alone.
    static KovaConnection* Connect(const std::string& host, const std::string& database,
                                   const std::string& user, const std::string& password) {
        // "5432:db" gives instance "5432" and name "db", while "55432" gives instance "55432" and
        // an empty name.
        const std::size_t colon = database.find(':');
        const std::string instance = database.substr(0, colon);
        const std::string name = colon == std::string::npos ? "" : database.substr(colon + 1);
        KV_ERROR error{};
        KV_CONNECTION handle = nullptr;
        const int32_t result =
            KV_connection_create(host.c_str(), instance.c_str(), name.c_str(), user.c_str(),
                                 password.c_str(), &error, &handle);
        if (result != KV_SUCCESS || !handle) {
            // m_lastError holds the client's failure code, or KV_FAILURE when the client reported
            // success but gave no handle.
            m_lastError = result != KV_SUCCESS ? result : KV_FAILURE;
            return nullptr;
        }
        return new KovaConnection(handle);
    }

    // Shared with every data source this factory makes, so each can still clear its slot after the
    // factory is destroyed.
    std::shared_ptr<KovaSourceList> m_sources = std::make_shared<KovaSourceList>();
};

}  // namespace

extern "C" long DllRegisterServer() {
    return RegisterPlugin(PluginKind::DataSource, kKovaTypeName, kKovaFileName);
}

extern "C" long DllUnregisterServer() {
    return UnregisterPlugin(PluginKind::DataSource, kKovaTypeName);
}

extern "C" Factory* DllLoadFactory() {
    // The nothrow new gives null instead of throwing when allocation fails.
    return new (std::nothrow) KovaFactory;
}
