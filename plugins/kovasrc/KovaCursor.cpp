/*
 * Drives a record set's stream through the shared states and builds the query constructs used for
 * server statistics. Prepare makes the stream, or closes it for reuse, before each query. Fetch
 * advances and counts rows, and End turns that count into the record count. Check passes every
 * stream result to the connection's error record except end of data and null values.
 */
#include "plugins/kovasrc/KovaCursor.h"

#include <cstring>

#include "plugins/framework/ColumnStats.h"

KovaCursor::~KovaCursor() {
    if (m_stream) {
        KV_stream_close(m_stream, 1);
        KV_stream_free(m_stream);
    }
}

bool KovaCursor::Prepare() {
    // The first call creates the stream; later calls close the open one so it can run a new query.
    const int32_t result = m_stream ? KV_stream_close(m_stream, 1)
                                    : KV_stream_create(m_connection.handle(), &m_stream);
    // Only negative results fail; positive ones are recorded but let the query go on.
    if (Check(result) < 0) {
        m_state = kError;
        return false;
    }
    return true;
}

int32_t KovaCursor::Check(int32_t result) {
    m_lastResult = result;
    // The end of data is an answer, not an error worth a record.
    if (result == KV_FINISHED || result == KV_NULL_VALUE)
        return result;
    // The stream is passed only for errors, so their extended error is read from it.
    return m_connection->Record(result, result < 0 ? m_stream : nullptr);
}

bool KovaCursor::Fail(int32_t result) {
    Check(result);
    m_state = kError;
    return false;
}

int32_t KovaCursor::Fetch() {
    const int32_t result = Check(KV_stream_fetch(m_stream));
    if (result == KV_SUCCESS) {
        m_state = kLater;
        ++m_count;
    } else if (result != KV_FINISHED) {
        m_state = kError;
    }
    return result;
}

void KovaCursor::End() {
    m_state = kPastEnd;
    // For example, three successful fetches followed by KV_FINISHED give a record count of 3.
    m_numRecords = m_count;
}

bool ComputeServerStats(KovaConnection& connection, const std::string& column,
                        const std::vector<std::string>& tables, const std::string& where,
                        EColumnStats& stats) {
    stats.Init(stats.m_wantMinimum, stats.m_wantMaximum, stats.m_wantSum, stats.m_wantMean,
               stats.m_wantStdDev);
    // The count is always requested because the sum is derived from it.
    int32_t mask = KV_STATS_COUNT;
    if (stats.m_wantMinimum)
        mask |= KV_STATS_MIN;
    if (stats.m_wantMaximum)
        mask |= KV_STATS_MAX;
    // The server gives no sum, so the average is asked for and multiplied by the count; count 4
    // with average 2.5 gives a sum of 10.
    if (stats.m_wantSum || stats.m_wantMean)
        mask |= KV_STATS_AVERAGE;
    if (stats.m_wantStdDev)
        mask |= KV_STATS_STD_DEV;
    KovaConstruct construct(tables, where);
    // When the construct cannot be made, the failure is recorded and stats stay as Init left them.
    if (connection.Record(construct.result()) != KV_SUCCESS)
        return false;
    KV_STATS* figures = nullptr;
    if (connection.Record(KV_table_calculate_stats(connection.GetHandle(), column.c_str(), mask,
                                                   construct.get(), 50000, &figures)) != KV_SUCCESS)
        return false;
    stats.m_count = figures->count;
    if (stats.m_wantMinimum)
        stats.m_minimum = figures->min;
    if (stats.m_wantMaximum)
        stats.m_maximum = figures->max;
    if (stats.m_wantSum)
        stats.m_sum = figures->count * figures->average;
    if (stats.m_wantMean)
        stats.m_mean = figures->average;
    if (stats.m_wantStdDev)
        stats.m_stdDev = figures->std_dev;
    // The figures are freed only after every requested value has been copied out.
    KV_table_free_stats(figures);
    return true;
}

KovaConstruct::KovaConstruct(const std::vector<std::string>& tables, const std::string& where)
    : m_where(where) {
    m_result = KV_sql_construct_alloc(static_cast<int32_t>(tables.size()), &m_construct);
    if (m_result != KV_SUCCESS)
        return;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // The copy includes the terminator, so a name must be shorter than the buffer: length
        // KV_QUALIFIED_TABLE_NAME_LEN - 1 plus its terminator just fits.
        if (tables[i].size() >= KV_QUALIFIED_TABLE_NAME_LEN) {
            m_result = KV_INVALID_ARGUMENT;
            return;
        }
        std::memcpy(m_construct->tables[i], tables[i].c_str(), tables[i].size() + 1);
    }
    // The where pointer points into m_where, which lives as long as the construct. An empty clause
    // passes no where at all.
    m_construct->where = m_where.empty() ? nullptr : m_where.c_str();
}
