/*
 * Gives the defaults for geographic data sets and feature tables, and implements joins and shape
 * searches. A join appends the related table's fields to m_fields as "<table>.<field>" and keeps
 * their names in a Relation. A lookup finds that relation by field name and asks the related table
 * for the value by its key. The searches let SpatialCandidates narrow a record number set by
 * bounds, then test each remaining feature's shape exactly.
 */
#include "plugins/framework/FeatureTable.h"

#include "plugins/framework/AttributeTable.h"
#include "plugins/framework/RecordSet.h"
#include "plugins/framework/SpatialPredicates.h"
#include "plugins/framework/TextCompare.h"

ERectangle EGeoDataset::GetExtent() {
    return {};
}

EPoint EGeoDataset::GetExtentCenter() {
    return GetExtent().Center();
}

int EGeoDataset::GetShapeType() {
    return 0;
}

E_IMPLEMENT_RUNTIME_CLASS(EFeatureTable, ETable)

bool EFeatureTable::HasSpatialIndex() {
    return false;
}

bool EFeatureTable::BuildSpatialIndex(bool) {
    return false;
}

std::unique_ptr<ERecordSet> EFeatureTable::SearchByShape(const EShape&, int, bool,
                                                         const std::string&,
                                                         const std::vector<std::string>*) {
    return nullptr;
}

std::unique_ptr<ERecordSet> EFeatureTable::SearchByRecordSetShapes(
    ERecordSet&, int, bool, const std::string&, const std::vector<std::string>*) {
    return nullptr;
}

std::unique_ptr<ERecordSet> EFeatureTable::SearchWithinDistance(const EShape&, double,
                                                                const std::string&,
                                                                const std::vector<std::string>*) {
    return nullptr;
}

std::unique_ptr<ERecordSet> EFeatureTable::SearchRecordSetWithinDistance(
    ERecordSet&, double, const std::string&, const std::vector<std::string>*) {
    return nullptr;
}

bool EFeatureTable::AddRelatedAttributes2(const std::string& ownKeyField, EAttributeTable* table,
                                          const std::string& relatedKeyField, bool, bool& linked) {
    // linked is set before any check, so it is true even when the join fails.
    linked = true;
    // The own key must be a base field, so a joined field cannot key a further join.
    if (!table || !IsFieldBase(ownKeyField) || !table->ContainsField(relatedKeyField))
        return false;
    Relation relation{ownKeyField, table, relatedKeyField, {}};
    for (const ETableField& field : table->GetFields()) {
        ETableField joined = field;
        // A field "NAME" of table "Owners" joins as "Owners.NAME", which also serves as its alias.
        joined.m_name = table->GetName() + "." + field.m_name;
        joined.m_alias = joined.m_name;
        relation.fieldNames.push_back(joined.m_name);
        m_fields.push_back(std::move(joined));
    }
    m_relations.push_back(std::move(relation));
    return true;
}

bool EFeatureTable::RemoveAllRelatedAttributes2() {
    std::size_t joined = 0;
    for (const Relation& relation : m_relations)
        joined += relation.fieldNames.size();
    // Joins append their fields at the end, so dropping that many entries from the tail removes
    // them. The min keeps the unsigned subtraction from wrapping.
    m_fields.resize(m_fields.size() - std::min(joined, m_fields.size()));
    m_relations.clear();
    return true;
}

const EFeatureTable::Relation* EFeatureTable::FindRelation(const std::string& name) const {
    for (const Relation& relation : m_relations) {
        for (const std::string& fieldName : relation.fieldNames) {
            if (EqualsIgnoreCase(fieldName, name))
                return &relation;
        }
    }
    return nullptr;
}

bool EFeatureTable::IsFieldBase(const std::string& name) const {
    return FindField(name) >= 0 && !FindRelation(name);
}

bool EFeatureTable::GetRelationKeyField(const std::string& name, std::string& ownKeyField) const {
    const Relation* relation = FindRelation(name);
    if (!relation)
        return false;
    ownKeyField = relation->ownKeyField;
    return true;
}

bool EFeatureTable::LookupRelatedValue(const std::string& name, const EDBValue& keyValue,
                                       EDBValue& value) {
    const Relation* relation = FindRelation(name);
    if (!relation)
        return false;
    // Strips the "<table>." prefix: for "Owners.NAME" the length of "Owners" plus one skips to
    // "NAME".
    std::string field = name.substr(relation->table->GetName().size() + 1);
    // The related table is switched to the join's key only when it is keyed on another field, and
    // a failed switch ends the lookup.
    if (!EqualsIgnoreCase(relation->table->GetKeyField(), relation->relatedKeyField) &&
        !relation->table->SetKeyField(relation->relatedKeyField))
        return false;
    value = relation->table->GetValue(field, keyValue);
    return !value.IsNull();
}

bool EFeatureTable::QueryFeatureValue(const std::string&, const EDBValue&, EDBValue&) {
    return false;
}

RecNumSet EFeatureTable::NewRecNumSet() {
    long count = GetNumRecords();
    return RecNumSet(count > 0 ? count : 0);
}

long EFeatureTable::SpatialCandidates(const ERectangle&, RecNumSet& set) {
    return set.GetCount();
}

bool EFeatureTable::SearchFeatures(const EShape& shape, int method, RecNumSet& set, bool flag) {
    // Methods outside 0 to 14 are refused before the set is touched.
    if (method < kExtentOverlap || method > kIdentical)
        return false;
    // Works on a copy because, when flag is false, the caller's original set is still needed to
    // keep its members that did not match.
    RecNumSet matches = set;
    // Every method needs the bounds to touch, so the index may narrow first.
    SpatialCandidates(shape.GetExtent(), matches);
    // An id of 0 ends the walk. A feature with no shape, or a test that gives no answer, is
    // removed.
    for (long id = matches.First(); id; id = matches.Next(id)) {
        std::unique_ptr<EShape> feature = GetShape(id);
        if (!feature || !ShapeMeetsMethod(*feature, shape, method).value_or(false))
            matches.Remove(id);
    }
    if (!flag) {
        // Inverting the matches and intersecting them with the caller's set keeps the features
        // that did not meet the method.
        matches.Not();
        set.And(matches);
    } else {
        set = std::move(matches);
    }
    return true;
}

bool EFeatureTable::FindFeaturesWithinDistance(const EShape& shape, double distance,
                                               RecNumSet& set) {
    // The negated test also refuses NaN, which fails every comparison.
    if (!(distance >= 0))
        return false;
    ERectangle reach = shape.GetExtent();
    // The search rectangle is the shape's extent widened by the distance, so that it reaches every
    // feature within range.
    reach.Inflate(distance, distance);
    SpatialCandidates(reach, set);
    for (long id = set.First(); id; id = set.Next(id)) {
        std::unique_ptr<EShape> feature = GetShape(id);
        if (!feature || !ShapesWithinDistance(*feature, shape, distance))
            set.Remove(id);
    }
    return true;
}

void EFeatureTable::SetFilterShape(std::unique_ptr<EShape> shape, int method) {
    // The table takes ownership of the shape, and any previous filter shape is destroyed.
    m_filterShape = std::move(shape);
    m_filterMethod = method;
}
