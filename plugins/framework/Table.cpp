/*
 * Gives ETable its base behaviour: case-insensitive field lookup over m_fields, key-field
 * selection, open-count bookkeeping and where-clause joining. Most other capabilities answer with
 * a refusal (false, null, -1 or empty), and Exists answers true; derived tables override what they
 * support. GetValue is the one wrapper: it calls the virtual QueryValue under the table's
 * recursive lock and turns a failed lookup into null.
 */
#include "plugins/framework/Table.h"

#include "plugins/framework/RecordSet.h"
#include "plugins/framework/Shapes.h"
#include "plugins/framework/TextCompare.h"

E_IMPLEMENT_RUNTIME_CLASS(ETable, EObject)

int ETable::FindField(const std::string& name) const {
    // Linear scan where the first match wins, so of two names differing only in case the earlier
    // field is found.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (EqualsIgnoreCase(m_fields[i].m_name, name))
            return static_cast<int>(i);
    }
    return -1;
}

bool ETable::Exists() {
    return true;
}

bool ETable::Create(const std::vector<ETableField>&) {
    return false;
}

// Returns a copy, so a caller editing the vector leaves the table's fields unchanged.
std::vector<ETableField> ETable::GetFields() {
    return m_fields;
}

bool ETable::ContainsField(const std::string& name) {
    return FindField(name) >= 0;
}

bool ETable::GetFieldDefinition(const std::string& name, ETableField& field) {
    int index = FindField(name);
    if (index < 0)
        return false;
    field = m_fields[static_cast<std::size_t>(index)];
    return true;
}

bool ETable::SetKeyField(const std::string& name) {
    // An empty name clears the key with no lookup; an unknown name returns false and keeps the
    // previous key.
    if (!name.empty() && !ContainsField(name))
        return false;
    m_keyFieldName = name;
    return true;
}

bool ETable::CanEdit() {
    return false;
}

long ETable::GetNumRecords() {
    return -1;
}

bool ETable::IsRandom() {
    return false;
}

bool ETable::IsFieldIndexed(const std::string&) {
    return false;
}

bool ETable::BuildIndex(const std::string&, bool) {
    return false;
}

bool ETable::RemoveIndex(const std::string&) {
    return false;
}

bool ETable::UpdateIndices() {
    return false;
}

bool ETable::CanModifyIndex() {
    return false;
}

bool ETable::Restructure(const std::vector<ETableField>&) {
    return false;
}

std::string ETable::GetWorkingDirectory() {
    return {};
}

int ETable::GetCodePage() {
    return 0;
}

void ETable::SetCodePage(int) {}

std::unique_ptr<ERecordSet> ETable::CreateRecordSet(const std::string&,
                                                    const std::vector<std::string>*) {
    return nullptr;
}

EDBValue ETable::GetValue(const std::string& field, const EDBValue& key) {
    // The mutex is recursive, so a QueryValue override that takes GetLock() again on this thread
    // does not deadlock.
    std::lock_guard lock(m_lock);
    EDBValue value;
    // On false, whatever QueryValue may have written into value is replaced by null, so callers
    // get null rather than a partial value.
    if (!QueryValue(field, key, value))
        value.SetNull();
    return value;
}

bool ETable::QueryValue(const std::string&, const EDBValue&, EDBValue&) {
    return false;
}

std::unique_ptr<EShape> ETable::GetShape(long) {
    return nullptr;
}

bool ETable::QueryShape(long, EShape&) {
    return false;
}

bool ETable::ComputeColumnStats(const std::string&, EColumnStats&) {
    return false;
}

bool ETable::HasDomains() {
    return false;
}

bool ETable::GetDomainNames(std::vector<std::string>&) {
    return false;
}

std::string ETable::GetFieldDomain(const std::string&) {
    return {};
}

bool ETable::SetFieldDomain(const std::string&, const std::string&) {
    return false;
}

bool ETable::RemoveFieldDomain(const std::string&) {
    return false;
}

bool ETable::GetDomainValues(const std::string&, std::vector<EDBValue>&) {
    return false;
}

bool ETable::CreateDomain(const std::string&, EFieldTypeEnum) {
    return false;
}

bool ETable::DeleteDomain(const std::string&) {
    return false;
}

void ETable::Close() {
    // An unmatched Close leaves the count at 0 instead of going negative, and the table is still
    // marked closed.
    if (m_openCount > 0)
        --m_openCount;
    if (m_openCount == 0)
        m_isOpen = false;
}

void ETable::ClearCache() {}

bool ETable::Open() {
    // Open is OpenWithMode(0), so a subclass that overrides only OpenWithMode changes both.
    return OpenWithMode(0);
}

bool ETable::OpenWithMode(int) {
    return false;
}

// For example "a=1 OR b=2" and "c=3" give "(a=1 OR b=2) AND (c=3)", while "" and "c=3" give just
// "c=3".
std::string ETable::JoinWhereClauseWithAnd(const std::string& first, const std::string& second) {
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    // Parentheses keep an OR inside either clause from binding across the AND.
    return "(" + first + ") AND (" + second + ")";
}
