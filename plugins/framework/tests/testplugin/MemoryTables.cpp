/*
 * Serves small in-memory tables to the test plug-ins: one record set class reads the rows of
 * either a point feature table or an attribute table, and sample builders supply the data. Each
 * table owns its MemoryRows, while a record set keeps a pointer to its table and a reference to
 * that table's rows, so a record set must not outlive the table that made it. Record numbers are
 * 1-based: record n is rows[n - 1], and for feature tables its point is points[n - 1]. Query
 * stores the where clause and moves to the first match. Seek then walks record numbers upward,
 * skipping records outside the optional candidate set and records that fail the query; m_current 0
 * marks the end. Feature-table searches first build a candidate set through the base class, then
 * open a record set limited to it.
 */
#include "plugins/framework/tests/testplugin/MemoryTables.h"

#include "plugins/framework/TextCompare.h"

namespace {

// Case-insensitive linear lookup that returns the first match, or -1 when no field has the name.
// For example, "depth" finds "DEPTH" at index 3 in SampleWells.
int FieldIndex(const MemoryRows& rows, const std::string& name) {
    for (std::size_t i = 0; i < rows.fields.size(); ++i) {
        if (EqualsIgnoreCase(rows.fields[i].m_name, name))
            return static_cast<int>(i);
    }
    return -1;
}

// Maps a 1-based feature id to its point. Id 0, a negative id or one past the last point gives
// nullptr; in SampleWells, id 4 gives points[3], which is Delta at (35, 40).
EPoint* ValidPoint(MemoryRows& rows, long id) {
    if (id < 1 || id > static_cast<long>(rows.points.size()))
        return nullptr;
    return &rows.points[static_cast<std::size_t>(id - 1)];
}

}  // namespace

// ---- record set --------------------------------------------------------------

E_IMPLEMENT_RUNTIME_CLASS(MemoryRecordSet, ERecordSet)

MemoryRecordSet::MemoryRecordSet(ETable* table, const MemoryRows& rows,
                                 const std::vector<std::string>* columns,
                                 const RecNumSet* candidates)
    : ERecordSet(columns), m_table(table), m_rows(rows) {
    // The candidates are copied, so the caller's set may be a local that goes away; SearchByShape
    // passes exactly such a local. A null pointer leaves m_candidates empty, which selects every
    // record.
    if (candidates)
        m_candidates = std::make_unique<RecNumSet>(*candidates);
}

// The position is reset to -1 so IsBOF stays false until MoveFirst succeeds. If the base class
// rejects the where clause, the set is closed again, so IsEOF is true and GetNumRecords returns
// -1.
bool MemoryRecordSet::Query(const std::string& where) {
    m_isOpen = true;
    m_position = -1;
    if (!SetWhereClause(where)) {
        m_isOpen = false;
        return false;
    }
    MoveFirst();
    return true;
}

// Returns -1 whenever a where clause is set, even one that every record meets, because the count
// is then not known without testing each record. Otherwise it returns the candidate count or the
// full row count.
long MemoryRecordSet::GetNumRecords() {
    if (!m_isOpen || HasWhereClause())
        return -1;
    return m_candidates ? m_candidates->GetCount() : static_cast<long>(m_rows.rows.size());
}

// m_current is 0 before the first Seek and after a Seek that finds nothing, so both of these count
// as EOF.
bool MemoryRecordSet::IsEOF() {
    return !m_isOpen || m_current == 0;
}

bool MemoryRecordSet::Selected(long id) const {
    return !m_candidates || m_candidates->Contains(id);
}

// Moves to the first selected record from `from` on that meets the query.
bool MemoryRecordSet::Seek(long from) {
    // m_current is set before EvaluateQuery so the where clause is tested against this record's
    // values. For example, with candidates {2, 4} and from = 1, record 1 is skipped and record 2
    // is tested first.
    for (long id = from; id <= static_cast<long>(m_rows.rows.size()); ++id) {
        if (!Selected(id))
            continue;
        m_current = id;
        if (EvaluateQuery())
            return true;
    }
    // No later record matched, so the set is past the end.
    m_current = 0;
    return false;
}

bool MemoryRecordSet::MoveFirst() {
    if (!m_isOpen)
        return false;
    // Position 0 is what makes IsBOF true until the next MoveNext.
    m_position = 0;
    return Seek(1);
}

bool MemoryRecordSet::MoveNext() {
    if (IsEOF())
        return false;
    // m_position counts moves; GetPosition reports the record number in m_current instead.
    ++m_position;
    return Seek(m_current + 1);
}

int MemoryRecordSet::GetFieldIndex(const std::string& name) {
    return FieldIndex(m_rows, name);
}

bool MemoryRecordSet::QueryFieldValue(const std::string& name, EDBValue& value) {
    int index = FieldIndex(m_rows, name);
    // Fails past the end or for an unknown field name. A valid index is also a column of every
    // row, since each row holds one value per field.
    if (IsEOF() || index < 0)
        return false;
    value = m_rows.rows[static_cast<std::size_t>(m_current - 1)][static_cast<std::size_t>(index)];
    return true;
}

bool MemoryRecordSet::QueryRealAt(int index, double& value) {
    EDBValue v;
    // Goes through the field's name so the EOF check in QueryFieldValue applies. With
    // case-insensitively duplicate names, the first field of that name is the one read.
    if (index < 0 || index >= static_cast<int>(m_rows.fields.size()) ||
        !QueryFieldValue(m_rows.fields[static_cast<std::size_t>(index)].m_name, v))
        return false;
    value = v.GetReal();
    return true;
}

bool MemoryRecordSet::QueryStringAt(int index, std::string& value) {
    EDBValue v;
    if (index < 0 || index >= static_cast<int>(m_rows.fields.size()) ||
        !QueryFieldValue(m_rows.fields[static_cast<std::size_t>(index)].m_name, v))
        return false;
    value = v.GetString();
    return true;
}

bool MemoryRecordSet::QueryKeyValue(EDBValue& value) {
    if (IsEOF())
        return false;
    // The key of a record is its record number.
    value = EDBValue::Integer(m_current);
    return true;
}

std::unique_ptr<EShape> MemoryRecordSet::GetShape() {
    // Attribute tables have no points, so they give no shape here; otherwise the work is passed to
    // the table for the current record.
    if (IsEOF() || m_rows.points.empty())
        return nullptr;
    return m_table->GetShape(m_current);
}

bool MemoryRecordSet::QueryShape(EShape& shape) {
    return !IsEOF() && m_table->QueryShape(m_current, shape);
}

// ---- feature table -----------------------------------------------------------

E_IMPLEMENT_RUNTIME_CLASS(MemoryFeatureTable, EFeatureTable)

MemoryFeatureTable::MemoryFeatureTable(std::string name, MemoryRows rows)
    : EFeatureTable(std::move(name)), m_rows(std::move(rows)) {
    // The field list is copied into the base class. The coordinate system is always geographic WGS
    // 84, whatever the points hold.
    m_fields = m_rows.fields;
    SetCoordinateSystem(MakeCoordSysFromWkt(
        "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]"));
}

bool MemoryFeatureTable::OpenWithMode(int) {
    // Ignores the mode, counts each call in m_openCount and always succeeds.
    ++m_openCount;
    m_isOpen = true;
    return true;
}

std::unique_ptr<ERecordSet> MemoryFeatureTable::MakeRecordSet(
    const std::string& where, const std::vector<std::string>* columns,
    const RecNumSet* candidates) {
    auto recordSet = std::make_unique<MemoryRecordSet>(this, m_rows, columns, candidates);
    // The table's filter expression is joined to the caller's where clause with AND. Query's
    // result is ignored, so a rejected clause yields a closed record set at EOF rather than
    // nullptr.
    recordSet->Query(JoinWhereClauseWithAnd(GetFilterExpression(), where));
    return recordSet;
}

std::unique_ptr<ERecordSet> MemoryFeatureTable::CreateRecordSet(
    const std::string& where, const std::vector<std::string>* columns) {
    return MakeRecordSet(where, columns, nullptr);
}

std::unique_ptr<EShape> MemoryFeatureTable::GetShape(long featureId) {
    auto point = std::make_unique<EPoint>();
    // Only points are served; an invalid id gives nullptr.
    if (!QueryShape(featureId, *point))
        return nullptr;
    return point;
}

bool MemoryFeatureTable::QueryShape(long featureId, EShape& shape) {
    EPoint* point = ValidPoint(m_rows, featureId);
    // Rejects any target that is not a point, so the static_cast below is only applied to a point.
    if (!point || shape.GetShapeType() != EShape::kPoint)
        return false;
    static_cast<EPoint&>(shape) = *point;
    return true;
}

ERectangle MemoryFeatureTable::GetExtent() {
    ERectangle extent;
    // The union of every point's extent; an empty table returns a default-constructed rectangle.
    for (const EPoint& point : m_rows.points)
        extent.Union(point.GetExtent());
    return extent;
}

std::unique_ptr<ERecordSet> MemoryFeatureTable::SearchByShape(
    const EShape& shape, int method, bool flag, const std::string& where,
    const std::vector<std::string>* columns) {
    RecNumSet found = NewRecNumSet();
    // The set starts filled with every record before the base-class search is given it. A failed
    // search returns nullptr; otherwise the result limits the new record set.
    found.Fill();
    if (!SearchFeatures(shape, method, found, flag))
        return nullptr;
    return MakeRecordSet(where, columns, &found);
}

std::unique_ptr<ERecordSet> MemoryFeatureTable::SearchWithinDistance(
    const EShape& shape, double distance, const std::string& where,
    const std::vector<std::string>* columns) {
    RecNumSet found = NewRecNumSet();
    found.Fill();
    if (!FindFeaturesWithinDistance(shape, distance, found))
        return nullptr;
    return MakeRecordSet(where, columns, &found);
}

// ---- attribute table ---------------------------------------------------------

E_IMPLEMENT_RUNTIME_CLASS(MemoryAttributeTable, EAttributeTable)

MemoryAttributeTable::MemoryAttributeTable(std::string name, MemoryRows rows, std::string keyField)
    : EAttributeTable(std::move(name)), m_rows(std::move(rows)) {
    m_fields = m_rows.fields;
    m_keyFieldName = std::move(keyField);
}

bool MemoryAttributeTable::OpenWithMode(int) {
    ++m_openCount;
    m_isOpen = true;
    return true;
}

std::unique_ptr<ERecordSet> MemoryAttributeTable::CreateRecordSet(
    const std::string& where, const std::vector<std::string>* columns) {
    // Unlike the feature table, no filter expression is joined and no candidate set limits the
    // records.
    auto recordSet = std::make_unique<MemoryRecordSet>(this, m_rows, columns, nullptr);
    recordSet->Query(where);
    return recordSet;
}

bool MemoryAttributeTable::QueryValue(const std::string& field, const EDBValue& key,
                                      EDBValue& value) {
    // Both the key field and the asked-for field must exist. Rows are compared by the string form
    // of both values, and the first match wins; for example, key 104 with field OWNER gives "North
    // Mining".
    int keyIndex = FieldIndex(m_rows, m_keyFieldName), fieldIndex = FieldIndex(m_rows, field);
    if (keyIndex < 0 || fieldIndex < 0)
        return false;
    for (const auto& row : m_rows.rows) {
        if (row[static_cast<std::size_t>(keyIndex)].GetString() == key.GetString()) {
            value = row[static_cast<std::size_t>(fieldIndex)];
            return true;
        }
    }
    return false;
}

// ---- sample data -------------------------------------------------------------

MemoryRows SampleWells() {
    MemoryRows rows;
    // Field 1 is the shape field, as MemoryRows expects. FeatureId and Shape both hold the record
    // number.
    rows.fields = {{"FeatureId", eFieldTypeInteger, 10, 10},
                   {"Shape", eFieldTypeShapePoint, 5},
                   {"NAME", eFieldTypeVarText, 20},
                   {"DEPTH", eFieldTypeDouble, 18, 18, 2},
                   {"CODE", eFieldTypeInteger, 11}};
    struct Well {
        const char* name;
        double x, y;
        double depth;
        bool hasDepth;
        long code;
    };
    // Charlie has no depth, which leaves a null EDBValue in DEPTH. Its name contains a comma and
    // quotes.
    const Well wells[] = {{"Alpha", 10, 10, 12.5, true, 101},
                          {"Bravo", 20, 10, 30.25, true, 102},
                          {"Charlie, \"Jr.\"", 20, 20, 0, false, 103},
                          {"Delta", 35, 40, 7, true, 104}};
    // Ids run from 1 to 4, so record n is the nth well and its point is points[n - 1].
    long id = 0;
    for (const Well& well : wells) {
        ++id;
        rows.rows.push_back({EDBValue::Integer(id), EDBValue::Integer(id),
                             EDBValue::String(well.name),
                             well.hasDepth ? EDBValue::Real(well.depth, 2) : EDBValue(),
                             EDBValue::Integer(well.code)});
        rows.points.emplace_back(well.x, well.y);
    }
    return rows;
}

MemoryRows SampleOwners() {
    MemoryRows rows;
    rows.fields = {{"CODE", eFieldTypeInteger, 11}, {"OWNER", eFieldTypeVarText, 30}};
    // There is no row for code 103, so Charlie's CODE has no owner.
    rows.rows = {{EDBValue::Integer(101), EDBValue::String("North Mining")},
                 {EDBValue::Integer(102), EDBValue::String("Ridge Metals")},
                 {EDBValue::Integer(104), EDBValue::String("North Mining")}};
    return rows;
}
