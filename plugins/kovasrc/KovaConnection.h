// One live server connection, shared by the data sources, workspaces, tables
// and record sets that work on it, with the last error the server reported.
#pragma once

#include <string>

#include "platform/kovaclient/KovaClient.h"

class KovaConnection {
  public:
    // Takes ownership of an open handle; the use count starts at 0.
    explicit KovaConnection(KV_CONNECTION handle) : m_handle(handle) {}
    KovaConnection(const KovaConnection&) = delete;
    KovaConnection& operator=(const KovaConnection&) = delete;

    void Hold() { ++m_useCount; }
    // Frees the connection (rolling back an open transaction) at the last release.
    void Release();
    int GetUseCount() const { return m_useCount; }

    KV_CONNECTION GetHandle() const { return m_handle; }
    bool IsInTransaction() const { return m_inTransaction; }
    void SetInTransaction(bool inTransaction) { m_inTransaction = inTransaction; }
    // The server's major release, asked once; 0 when it cannot be told.
    int32_t GetMajorRelease();

    // Records a client library result: any non-zero result becomes the
    // factory's last error; an error also fills the error record, from the
    // stream when the call worked on one. Answers the result.
    int32_t Record(int32_t result, KV_STREAM stream = nullptr);
    // Fills the error record from a record the library returned.
    void SetError(const KV_ERROR& error);
    void QueryError(long& code, long& extendedCode, std::string& message,
                    std::string& sqlMessage) const;
    void ClearError();

  private:
    ~KovaConnection();

    int m_useCount = 0;
    bool m_inTransaction = false;
    KV_CONNECTION m_handle;
    int32_t m_errorCode = 0;
    int32_t m_extendedErrorCode = 0;
    std::string m_message;
    std::string m_sqlMessage;
    bool m_releaseKnown = false;
    KV_RELEASE m_release{};
};

// A hold on a connection for the life of the object that keeps it.
class KovaConnectionHold {
  public:
    KovaConnectionHold() = default;
    explicit KovaConnectionHold(KovaConnection* connection) : m_connection(connection) {
        if (m_connection)
            m_connection->Hold();
    }
    KovaConnectionHold(const KovaConnectionHold& other) : KovaConnectionHold(other.m_connection) {}
    KovaConnectionHold& operator=(const KovaConnectionHold& other) {
        KovaConnectionHold copy(other);
        std::swap(m_connection, copy.m_connection);
        return *this;
    }
    ~KovaConnectionHold() {
        if (m_connection)
            m_connection->Release();
    }

    KovaConnection* get() const { return m_connection; }
    KovaConnection* operator->() const { return m_connection; }
    KovaConnection& operator*() const { return *m_connection; }
    explicit operator bool() const { return m_connection != nullptr; }
    KV_CONNECTION handle() const { return m_connection ? m_connection->GetHandle() : nullptr; }

  private:
    KovaConnection* m_connection = nullptr;
};
