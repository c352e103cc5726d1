/*
 * Implements the shared connection. A hand-kept use count deletes the object at its last Release,
 * the server release is fetched lazily, and the last error is kept in an error record. Record is
 * the funnel for client library results: any non-success becomes the factory's last error, and a
 * negative result also copies the extended error from the stream or the connection.
 */
#include "plugins/kovasrc/KovaConnection.h"

#include <cstring>

#include "plugins/framework/Factory.h"

KovaConnection::~KovaConnection() {
    // Rolling back first drops any uncommitted edits before the handle is freed.
    if (m_inTransaction)
        KV_connection_rollback_transaction(m_handle);
    KV_connection_free(m_handle);
}

void KovaConnection::Release() {
    // Uses <= so a Release with no matching Hold, taking the count from 0 to -1, still deletes.
    if (--m_useCount <= 0)
        delete this;
}

int32_t KovaConnection::GetMajorRelease() {
    if (!m_releaseKnown)
        m_releaseKnown = Record(KV_connection_get_release(m_handle, &m_release)) == KV_SUCCESS;
    return m_releaseKnown ? m_release.major : 0;
}

int32_t KovaConnection::Record(int32_t result, KV_STREAM stream) {
    if (result == KV_SUCCESS)
        return result;
    EDataSourceFactory::m_lastError = result;
    // Positive results reach the factory's last error but leave the error record as it was.
    if (result < 0) {
        KV_ERROR error{};
        const int32_t got = stream ? KV_stream_get_ext_error(stream, &error)
                                   : KV_connection_get_ext_error(m_handle, &error);
        if (got == KV_SUCCESS)
            SetError(error);
        else
            m_errorCode = result;
    }
    return result;
}

void KovaConnection::SetError(const KV_ERROR& error) {
    m_errorCode = error.code;
    m_extendedErrorCode = error.ext_code;
    // strnlen is bounded by the array size because a full buffer may lack a terminator.
    m_message.assign(error.message, strnlen(error.message, sizeof error.message));
    m_sqlMessage.assign(error.sql_message, strnlen(error.sql_message, sizeof error.sql_message));
}

void KovaConnection::QueryError(long& code, long& extendedCode, std::string& message,
                                std::string& sqlMessage) const {
    code = m_errorCode;
    extendedCode = m_extendedErrorCode;
    message = m_message;
    sqlMessage = m_sqlMessage;
}

void KovaConnection::ClearError() {
    m_errorCode = 0;
    m_extendedErrorCode = 0;
    m_message.clear();
    m_sqlMessage.clear();
}
