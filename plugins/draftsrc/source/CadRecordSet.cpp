#include "plugins/draftsrc/source/CadRecordSet.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "plugins/draftsrc/source/CadFeatureSet.h"
#include "plugins/draftsrc/source/CadTable.h"
#include "plugins/framework/Exceptions.h"
#include "plugins/framework/TextCompare.h"

namespace draftsrc {

E_IMPLEMENT_RUNTIME_CLASS(CadRecordSet, ERecordSet)

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string TrimRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool IsIdField(const std::string& name) {
    return EqualsIgnoreCase(name, "FeatureId") || EqualsIgnoreCase(name, "Shape");
}

bool ReadsAsText(EFieldTypeEnum type) {
    return type == eFieldTypeFixedText || type == eFieldTypeDate;
}

// "%.*lf" with the field's scale, without trailing zeros after a point.
std::string ScaledNumberText(double value, int scale) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*lf", scale, value);
    std::string text = buffer;
    if (scale != 0 && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

}  // namespace

CadRecordSet::CadRecordSet(CadTable* table, const std::vector<std::string>* columns)
    : ERecordSet(columns), m_table(table) {}

bool CadRecordSet::Query(const std::string& where, const RecNumSet* candidates) {
    Close();
    try {
        if (!m_table->IsOpen() && !m_table->Open()) {
            return false;
        }
    } catch (const EFileException&) {
        return false;
    }
    std::lock_guard lock(m_lock);
    m_features = m_table->GetFeatureSet();
    m_featureCount = m_features != nullptr ? m_features->Count() : 0;
    // A candidate set of every feature is no restriction.
    if (candidates != nullptr &&
        !(candidates->GetSize() == m_featureCount && candidates->IsFull())) {
        m_candidates = *candidates;
    }
    m_fieldList = m_table->GetFields();
    m_ownFieldCount = std::min(m_table->GetOwnFieldCount(), m_fieldList.size());
    for (std::size_t i = 0; i < m_fieldList.size(); ++i) {
        m_fieldIndex.emplace(Lower(m_fieldList[i].m_name), static_cast<int>(i));
    }
    const std::vector<std::string>* columns = GetColumns();
    m_attributeColumns = columns == nullptr;
    for (std::size_t i = 0; columns != nullptr && i < columns->size(); ++i) {
        m_attributeColumns = m_attributeColumns || !IsIdField((*columns)[i]);
    }
    m_position = -1;
    m_currentId = 0;
    m_isOpen = true;
    if (!SetWhereClause(where)) {
        return false;
    }
    MoveFirst();
    return true;
}

bool CadRecordSet::Open() {
    return Query({}, nullptr);
}

void CadRecordSet::Close() {
    std::lock_guard lock(m_lock);
    m_isOpen = false;
    m_candidates.reset();
    m_fieldIndex.clear();
    m_fieldList.clear();
    SetWhereClause({});
    m_attributeColumns = false;
}

bool CadRecordSet::Reset() {
    m_position = 0;
    m_currentId = 0;
    return true;
}

bool CadRecordSet::CapabilityQuery1() {
    return false;
}

bool CadRecordSet::CapabilityQuery2() {
    return true;
}

bool CadRecordSet::CapabilityQuery3() {
    return true;
}

bool CadRecordSet::CapabilityQuery4() {
    return false;
}

ETable* CadRecordSet::GetTable() {
    return m_table;
}

long CadRecordSet::GetNumRecords() {
    if (!m_isOpen) {
        return -1;
    }
    if (!HasWhereClause()) {
        return m_candidates ? m_candidates->GetCount() : m_featureCount;
    }
    const std::vector<long>* ids = GetOrderedIds();
    return ids != nullptr && !m_candidates ? static_cast<long>(ids->size()) : -1;
}

bool CadRecordSet::IsBOF() {
    return m_isOpen && m_position <= 0;
}

long CadRecordSet::Limit() const {
    if (const std::vector<long>* ids = GetOrderedIds()) {
        return static_cast<long>(ids->size());
    }
    return m_candidates ? m_candidates->GetCount() : m_featureCount;
}

bool CadRecordSet::IsEOF() {
    if (!m_isOpen || (HasWhereClause() && GetQuery() == nullptr) || m_featureCount == 0) {
        return true;
    }
    return m_position >= Limit();
}

bool CadRecordSet::FeatureExists(long id) const {
    return id >= 1 && id <= m_featureCount;
}

bool CadRecordSet::MoveFirst() {
    if (!m_isOpen || m_featureCount == 0) {
        return false;
    }
    m_position = -1;
    m_currentId = 0;
    return MoveNext();
}

bool CadRecordSet::MoveNext() {
    if (IsEOF()) {
        return false;
    }
    const std::vector<long>* ids = GetOrderedIds();
    for (;;) {
        ++m_position;
        if (ids != nullptr) {
            if (m_position >= static_cast<long>(ids->size())) {
                return false;
            }
            m_currentId = (*ids)[static_cast<std::size_t>(m_position)];
            if (m_candidates && !m_candidates->Contains(m_currentId)) {
                continue;
            }
        } else if (m_candidates) {
            m_currentId = m_candidates->Next(m_currentId);
            if (m_currentId == 0) {
                m_position = m_featureCount + 1;
                return false;
            }
        } else if (++m_currentId > m_featureCount) {
            m_position = m_featureCount;
            return false;
        }
        // Ids the clause names may lie beyond the features.
        if (!FeatureExists(m_currentId)) {
            continue;
        }
        if (ids != nullptr || GetQuery() == nullptr || EvaluateQuery()) {
            return true;
        }
    }
}

bool CadRecordSet::MovePrevious() {
    if (!m_isOpen || HasWhereClause() || m_candidates || m_position <= 0) {
        return false;
    }
    --m_position;
    --m_currentId;
    return !m_attributeColumns || FeatureExists(m_currentId);
}

bool CadRecordSet::CanMoveTo() {
    return !m_candidates;
}

bool CadRecordSet::MoveTo(long position) {
    if (!m_isOpen || !CanMoveTo() || position < 0 || position > m_featureCount) {
        return false;
    }
    const std::vector<long>* ids = GetOrderedIds();
    if (ids != nullptr && position > static_cast<long>(ids->size())) {
        return false;
    }
    m_position = position - 1;
    m_currentId =
        ids != nullptr && position >= 1 ? (*ids)[static_cast<std::size_t>(position - 1)] : position;
    return !m_attributeColumns || FeatureExists(m_currentId);
}

long CadRecordSet::GetPosition() {
    return m_currentId;
}

bool CadRecordSet::FindKey(const EDBValue& key) {
    if (!m_isOpen) {
        return false;
    }
    const long id = key.GetInteger();
    if (m_candidates) {
        m_currentId = m_candidates->Contains(id) ? id : -1;
    } else {
        if (id < 0 || id > m_featureCount) {
            return false;
        }
        m_position = id - 1;
        m_currentId = id;
    }
    return m_currentId >= 0 && (!m_attributeColumns || FeatureExists(m_currentId));
}

int CadRecordSet::GetFieldIndex(const std::string& name) {
    const auto found = m_fieldIndex.find(Lower(name));
    return found != m_fieldIndex.end() ? found->second : -1;
}

bool CadRecordSet::ReadOwnField(const std::string& name, EDBValue& value) {
    if (IsIdField(name)) {
        value.SetInteger(m_currentId);
        return true;
    }
    const int index = GetFieldIndex(name);
    if (index < 0 || static_cast<std::size_t>(index) >= m_ownFieldCount || m_features == nullptr) {
        return false;
    }
    const ETableField& field = m_fieldList[static_cast<std::size_t>(index)];
    if (ReadsAsText(field.m_type)) {
        value.SetString(TrimRight(m_features->TextValue(m_currentId, field.m_name)));
    } else {
        value.SetReal(m_features->NumericValue(m_currentId, field.m_name), field.m_scale);
    }
    return true;
}

bool CadRecordSet::QueryFieldValue(const std::string& name, EDBValue& value) {
    value.SetNull();
    if (!m_isOpen) {
        return false;
    }
    if (IsIdField(name)) {
        value.SetInteger(m_currentId);
        return true;
    }
    std::lock_guard lock(m_lock);
    if (!FeatureExists(m_currentId)) {
        return false;
    }
    if (m_table->HasRelatedAttributes() && !m_table->IsFieldBase(name)) {
        std::string keyField;
        EDBValue key;
        return m_table->GetRelationKeyField(name, keyField) && ReadOwnField(keyField, key) &&
               m_table->LookupRelatedValue(name, key, value);
    }
    return ReadOwnField(name, value);
}

template <class FromJoined, class FromId, class FromFeature>
bool CadRecordSet::ReadColumn(int index, FromJoined fromJoined, FromId fromId,
                              FromFeature fromFeature) {
    if (!m_isOpen || index < 0 || static_cast<std::size_t>(index) >= m_fieldList.size()) {
        return false;
    }
    const ETableField& field = m_fieldList[static_cast<std::size_t>(index)];
    if (static_cast<std::size_t>(index) >= m_ownFieldCount) {
        EDBValue joined;
        if (!QueryFieldValue(field.m_name, joined)) {
            return false;
        }
        fromJoined(joined);
        return true;
    }
    if (index <= 1) {
        fromId();
        return true;
    }
    std::lock_guard lock(m_lock);
    if (!FeatureExists(m_currentId) || m_features == nullptr) {
        return false;
    }
    fromFeature(field);
    return true;
}

bool CadRecordSet::QueryStringAt(int index, std::string& value) {
    value.clear();
    return ReadColumn(
        index, [&](const EDBValue& joined) { value = joined.GetString(); },
        [&] { value = std::to_string(m_currentId); },
        [&](const ETableField& field) {
            if (ReadsAsText(field.m_type) || field.m_type == eFieldTypeBoolean) {
                value = TrimRight(m_features->TextValue(m_currentId, field.m_name));
            } else {
                value = ScaledNumberText(m_features->NumericValue(m_currentId, field.m_name),
                                         field.m_scale);
            }
        });
}

bool CadRecordSet::QueryRealAt(int index, double& value) {
    value = 0;
    return ReadColumn(
        index, [&](const EDBValue& joined) { value = joined.GetReal(); },
        [&] { value = static_cast<double>(m_currentId); },
        [&](const ETableField& field) {
            value =
                ReadsAsText(field.m_type)
                    ? std::strtod(m_features->TextValue(m_currentId, field.m_name).c_str(), nullptr)
                    : m_features->NumericValue(m_currentId, field.m_name);
        });
}

bool CadRecordSet::QueryKeyValue(EDBValue& value) {
    if (!m_isOpen) {
        value.SetNull();
        return false;
    }
    value.SetInteger(m_currentId);
    return true;
}

std::unique_ptr<EShape> CadRecordSet::GetShape() {
    if (!m_isOpen) {
        return nullptr;
    }
    std::unique_ptr<EShape> shape = MakeShapeOfType(m_table->GetShapeType());
    if (!shape || !QueryShape(*shape)) {
        return nullptr;
    }
    return shape;
}

bool CadRecordSet::QueryShape(EShape& shape) {
    if (!m_isOpen) {
        return false;
    }
    std::lock_guard lock(m_lock);
    return m_table->QueryShape(m_currentId, shape);
}

}  // namespace draftsrc
