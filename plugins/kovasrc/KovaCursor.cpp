#include "plugins/kovasrc/KovaCursor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "plugins/framework/ColumnStats.h"

KovaCursor::~KovaCursor() {
    if (m_stream) {
        KV_stream_close(m_stream, 1);
        KV_stream_free(m_stream);
    }
}

bool KovaCursor::Prepare() {
    const int32_t result = m_stream ? KV_stream_close(m_stream, 1)
                                    : KV_stream_create(m_connection.handle(), &m_stream);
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
    m_numRecords = m_count;
}

int32_t ReadColumnValue(KV_STREAM stream, int16_t column, const ETableField& field,
                        EDBValue& value) {
    int32_t result = KV_SUCCESS;
    switch (field.m_type) {
        case eFieldTypeFixedText:
        case eFieldTypeVarText: {
            std::string text(static_cast<std::size_t>(std::max(field.m_length, 0L)) + 1, '\0');
            result = KV_stream_get_string(stream, column, text.data(), text.size());
            if (result >= 0) {
                text.resize(strnlen(text.data(), text.size()));
                text.erase(text.find_last_not_of(' ') + 1);
                value.SetString(std::move(text));
            }
            break;
        }
        case eFieldTypeNumeric:
        case eFieldTypeSingle: {
            float number = 0;
            result = KV_stream_get_float(stream, column, &number);
            if (result >= 0)
                value.SetReal(number, 6);
            break;
        }
        case eFieldTypeInteger: {
            int32_t number = 0;
            result = KV_stream_get_integer(stream, column, &number);
            if (result >= 0)
                value.SetInteger(number);
            break;
        }
        case eFieldTypeSmallInteger: {
            int16_t number = 0;
            result = KV_stream_get_smallint(stream, column, &number);
            if (result >= 0)
                value.SetInteger(number);
            break;
        }
        case eFieldTypeDouble: {
            double number = 0;
            result = KV_stream_get_double(stream, column, &number);
            if (result >= 0)
                value.SetReal(number, 6);
            break;
        }
        case eFieldTypeDate: {
            std::tm date{};
            result = KV_stream_get_date(stream, column, &date);
            if (result >= 0) {
                char text[32];
                std::snprintf(text, sizeof text, "%04d%02d%02d", date.tm_year + 1900,
                              date.tm_mon + 1, date.tm_mday);
                value.SetDate(text);
            }
            break;
        }
        default:
            return KV_SUCCESS;
    }
    if (result == KV_NULL_VALUE)
        value.SetNull();
    return result;
}

bool ComputeServerStats(KovaConnection& connection, const std::string& column,
                        const std::vector<std::string>& tables, const std::string& where,
                        EColumnStats& stats) {
    stats.Init(stats.m_wantMinimum, stats.m_wantMaximum, stats.m_wantSum, stats.m_wantMean,
               stats.m_wantStdDev);
    int32_t mask = KV_STATS_COUNT;
    if (stats.m_wantMinimum)
        mask |= KV_STATS_MIN;
    if (stats.m_wantMaximum)
        mask |= KV_STATS_MAX;
    if (stats.m_wantSum || stats.m_wantMean)
        mask |= KV_STATS_AVERAGE;
    if (stats.m_wantStdDev)
        mask |= KV_STATS_STD_DEV;
    KovaConstruct construct(tables, where);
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
    KV_table_free_stats(figures);
    return true;
}

KovaConstruct::KovaConstruct(const std::vector<std::string>& tables, const std::string& where)
    : m_where(where) {
    m_result = KV_sql_construct_alloc(static_cast<int32_t>(tables.size()), &m_construct);
    if (m_result != KV_SUCCESS)
        return;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].size() >= KV_QUALIFIED_TABLE_NAME_LEN) {
            m_result = KV_INVALID_ARGUMENT;
            return;
        }
        std::memcpy(m_construct->tables[i], tables[i].c_str(), tables[i].size() + 1);
    }
    m_construct->where = m_where.empty() ? nullptr : m_where.c_str();
}
