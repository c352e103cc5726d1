/*
 * Supplies the base cursor that plug-ins override: navigation and reads act as if there were no
 * records, and editing and transactions refuse. The methods with real logic use only overridable
 * calls. A subclass that implements MoveFirst, MoveNext, IsEOF and QueryFieldValue therefore gets
 * column statistics and where-clause testing without more work. SetWhereClause parses once, and
 * EvaluateQuery then tests each current record against the kept query.
 */
#include "plugins/framework/RecordSet.h"

#include <cmath>

#include "plugins/framework/ColumnStats.h"
#include "plugins/framework/Shapes.h"
#include "plugins/framework/Table.h"

E_IMPLEMENT_RUNTIME_CLASS(ERecordSet, EObject)

ERecordSet::ERecordSet(const std::vector<std::string>* columns) {
    if (columns)
        m_columns = *columns;
}

bool ERecordSet::Open() {
    return false;
}

void ERecordSet::Close() {
    m_isOpen = false;
}

bool ERecordSet::Reset() {
    return false;
}

bool ERecordSet::HasErr() {
    return m_hasError;
}

bool ERecordSet::CapabilityQuery1() {
    return false;
}

bool ERecordSet::CapabilityQuery2() {
    return false;
}

bool ERecordSet::CapabilityQuery3() {
    return false;
}

bool ERecordSet::CapabilityQuery4() {
    return false;
}

bool ERecordSet::CanUpdate() {
    return false;
}

ETable* ERecordSet::GetTable() {
    return nullptr;
}

long ERecordSet::GetNumRecords() {
    return -1;
}

bool ERecordSet::IsBOF() {
    return true;
}

bool ERecordSet::IsEOF() {
    return true;
}

bool ERecordSet::MoveFirst() {
    return false;
}

bool ERecordSet::MoveNext() {
    return false;
}

bool ERecordSet::MovePrevious() {
    return false;
}

// Uses only MoveNext and MovePrevious. Move(3) calls MoveNext up to three times and stops at the
// first false, possibly after moving part of the way.
bool ERecordSet::Move(long n) {
    for (; n > 0; --n) {
        if (!MoveNext())
            return false;
    }
    for (; n < 0; ++n) {
        if (!MovePrevious())
            return false;
    }
    return true;
}

bool ERecordSet::CanMoveTo() {
    return false;
}

bool ERecordSet::MoveTo(long) {
    return false;
}

long ERecordSet::GetPosition() {
    return -1;
}

bool ERecordSet::FindKey(const EDBValue&) {
    return false;
}

int ERecordSet::GetFieldIndex(const std::string&) {
    return -1;
}

std::string ERecordSet::GetFieldName(int index) {
    if (index < 0)
        return {};
    auto at = static_cast<std::size_t>(index);
    // A column list given to the constructor takes precedence over the table: with columns
    // {"A","B"}, index 1 gives "B" whatever order the table's fields are in.
    if (m_columns)
        return at < m_columns->size() ? (*m_columns)[at] : std::string();
    ETable* table = GetTable();
    if (!table)
        return {};
    std::vector<ETableField> fields = table->GetFields();
    return at < fields.size() ? fields[at].m_name : std::string();
}

EDBValue ERecordSet::GetFieldValue(const std::string& name) {
    EDBValue value;
    if (!QueryFieldValue(name, value))
        value.SetNull();
    return value;
}

EDBValue ERecordSet::GetFieldValueAt(int index) {
    std::string name = GetFieldName(index);
    // An empty name, from an out-of-range index, skips QueryFieldValue and returns a
    // default-constructed value.
    return name.empty() ? EDBValue() : GetFieldValue(name);
}

bool ERecordSet::QueryRealAt(int, double&) {
    return false;
}

bool ERecordSet::QueryStringAt(int, std::string&) {
    return false;
}

bool ERecordSet::QueryFieldValue(const std::string&, EDBValue&) {
    return false;
}

EDBValue ERecordSet::GetKeyValue() {
    EDBValue value;
    if (!QueryKeyValue(value))
        value.SetNull();
    return value;
}

bool ERecordSet::QueryKeyValue(EDBValue&) {
    return false;
}

std::unique_ptr<EShape> ERecordSet::GetShape() {
    return nullptr;
}

bool ERecordSet::QueryShape(EShape&) {
    return false;
}

bool ERecordSet::BeginTransaction() {
    return false;
}

bool ERecordSet::PrepareTransaction() {
    return false;
}

bool ERecordSet::CommitTransaction() {
    return false;
}

bool ERecordSet::RollBackTransaction() {
    return false;
}

bool ERecordSet::IsInTransaction() {
    return false;
}

bool ERecordSet::EditRecord() {
    return false;
}

bool ERecordSet::SetValue(const std::string&, const EDBValue&) {
    return false;
}

bool ERecordSet::SetShape(const EShape&) {
    return false;
}

bool ERecordSet::UpdateRecord() {
    return false;
}

bool ERecordSet::CancelUpdate() {
    return false;
}

bool ERecordSet::AddNewRecord() {
    return false;
}

bool ERecordSet::DeleteRecord() {
    return false;
}

bool ERecordSet::StopEditing() {
    return false;
}

bool ERecordSet::Flush() {
    return true;
}

void ERecordSet::SetAutoFlush(bool) {}

int ERecordSet::GetEditMode() {
    return 0;
}

bool ERecordSet::ComputeColumnStats(const std::string& column, EColumnStats& stats) {
    // The count is reset first because it also tells the loop whether minimum and maximum hold a
    // value yet.
    stats.m_count = 0;
    double sum = 0.0, sumOfSquares = 0.0;
    // The walk stops when a move fails or IsEOF holds. Nulls and fields that QueryFieldValue
    // cannot read are skipped and not counted.
    for (bool ok = MoveFirst(); ok && !IsEOF(); ok = MoveNext()) {
        EDBValue value;
        if (!QueryFieldValue(column, value) || value.IsNull())
            continue;
        double x = value.GetReal();
        if (stats.m_count == 0 || x < stats.m_minimum)
            stats.m_minimum = x;
        if (stats.m_count == 0 || x > stats.m_maximum)
            stats.m_maximum = x;
        sum += x;
        sumOfSquares += x * x;
        ++stats.m_count;
    }
    // Rewinds whether or not any value was read, so the caller always finds the set on its first
    // record.
    MoveFirst();
    // With no values only m_count is written, and the other figures keep what the caller passed
    // in.
    if (stats.m_count == 0)
        return false;
    double n = static_cast<double>(stats.m_count);
    stats.m_sum = sum;
    stats.m_mean = sum / n;
    // Population variance, as the mean of the squares minus the square of the mean: values 2 and 4
    // give 10 - 9 = 1, so the deviation is 1. Rounding can push it slightly below zero, hence the
    // clamp.
    double variance = sumOfSquares / n - stats.m_mean * stats.m_mean;
    stats.m_stdDev = variance > 0 ? std::sqrt(variance) : 0.0;
    return true;
}

bool ERecordSet::IsMultiPatch() {
    return false;
}

bool ERecordSet::SetWhereClause(const std::string& where, const std::string& idField) {
    // Earlier query state is dropped first, so a failed parse never leaves an older query or id
    // list behind.
    m_query.reset();
    m_orderedIds.reset();
    m_queryError.clear();
    std::size_t first = where.find_first_not_of(" \t\r\n");
    std::size_t last = where.find_last_not_of(" \t\r\n");
    // Blank input, or a lone "*" once spaces, tabs and line breaks are trimmed, selects every
    // record.
    if (first == std::string::npos || where.substr(first, last - first + 1) == "*") {
        m_whereClause.clear();
        return true;
    }
    // The clause is stored before parsing. After a parse failure HasWhereClause is therefore true
    // with no query, and EvaluateQuery answers false for every record.
    m_whereClause = where;
    SqlQuery query;
    if (!query.Parse(m_whereClause)) {
        m_queryError = query.GetError();
        return false;
    }
    std::vector<long> ids;
    // The id list is kept only when the query names ids of `idField` directly.
    if (query.GetOrderedIds(idField, ids))
        m_orderedIds = std::move(ids);
    m_query = std::move(query);
    return true;
}

bool ERecordSet::EvaluateQuery() {
    if (m_whereClause.empty())
        return true;
    if (!m_query)
        return false;
    return m_query->EvaluateExpression([this](const std::string& field, EDBValue& value) {
        return QueryFieldValue(field, value);
    });
}
