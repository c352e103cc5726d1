// The stream of a record set and the states both record set classes share:
// -2 error, 0 executed and not yet fetched, 1 on the first record, 2 on a
// later record, 3 past the last record.
#pragma once

#include <string>
#include <vector>

#include "plugins/kovasrc/KovaConnection.h"

class KovaCursor {
  public:
    enum State { kError = -2, kExecuted = 0, kFirst = 1, kLater = 2, kPastEnd = 3 };

    explicit KovaCursor(KovaConnection* connection) : m_connection(connection) {}
    ~KovaCursor();
    KovaCursor(const KovaCursor&) = delete;
    KovaCursor& operator=(const KovaCursor&) = delete;

    // Closes the stream, or makes it the first time; false (state -2) on failure.
    bool Prepare();
    // Records a failed call in the connection's error record and enters state -2.
    bool Fail(int32_t result);
    // Records a result of a call on the stream; answers it.
    int32_t Check(int32_t result);
    // Fetches the next row: KV_SUCCESS (state 2, counted), KV_FINISHED, or an
    // error (state -2).
    int32_t Fetch();
    // Past the last row: the count fetched becomes the record count.
    void End();
    void Restart() { m_state = kExecuted, m_count = 0, m_numRecords = -1; }

    KovaConnection& connection() const { return *m_connection.get(); }
    KV_STREAM stream() const { return m_stream; }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    long numRecords() const { return m_numRecords; }
    int32_t lastResult() const { return m_lastResult; }

  private:
    KovaConnectionHold m_connection;
    KV_STREAM m_stream = nullptr;
    int m_state = kExecuted;
    long m_count = 0;
    long m_numRecords = -1;
    int32_t m_lastResult = KV_SUCCESS;
};

// Server statistics of `column` over `tables` and `where`, as `stats` asks.
class EColumnStats;
bool ComputeServerStats(KovaConnection& connection, const std::string& column,
                        const std::vector<std::string>& tables, const std::string& where,
                        EColumnStats& stats);

// A query construct over tables with a where clause; null when it cannot be made.
class KovaConstruct {
  public:
    KovaConstruct(const std::vector<std::string>& tables, const std::string& where);
    ~KovaConstruct() { KV_sql_construct_free(m_construct); }
    KovaConstruct(const KovaConstruct&) = delete;
    KovaConstruct& operator=(const KovaConstruct&) = delete;
    const KV_SQL_CONSTRUCT* get() const { return m_construct; }
    int32_t result() const { return m_result; }

  private:
    std::string m_where;
    KV_SQL_CONSTRUCT* m_construct = nullptr;
    int32_t m_result;
};
