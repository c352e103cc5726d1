/*
 * Opens a server spatial layer named as table.column.kind and presents it as a feature table with
 * a shape kind, field list, select list, edit columns, extent and coordinate system. The
 * constructor splits the name and calls OpenLayer, which reads the layer's info and permissions
 * and then calls DescribeFields; record sets are made only once that has succeeded. Every search
 * method builds its where clause through MakeRecordSet, which adds the table filter and, for
 * layers holding several shape families, an entity filter, then starts the matching query on a new
 * EKovaRecordSet. Related attribute tables extend the fields, query tables and join clause, and
 * DescribeFields resets all three.
 */
#include "plugins/kovasrc/EKovaTable.h"

#include <cstring>
#include <vector>

#include "plugins/framework/TextCompare.h"
#include "plugins/kovasrc/EKovaRecordSet.h"
#include "plugins/kovasrc/KovaAttributeTable.h"

E_IMPLEMENT_RUNTIME_CLASS(EKovaTable, EFeatureTable)

namespace {

constexpr int32_t kPointFamily = KV_POINT_TYPE_MASK;
constexpr int32_t kLineFamily = KV_LINE_TYPE_MASK | KV_SIMPLE_LINE_TYPE_MASK;
constexpr int32_t kAreaFamily = KV_AREA_TYPE_MASK;

// Areas win over lines, and lines win over points, so bits with both the area and line families
// give a polygon. Without either family, the multipart mask chooses multipoints over points.
int ShapeKindFromBits(int32_t bits) {
    if (bits & kAreaFamily)
        return EShape::kPolygon;
    if (bits & kLineFamily)
        return EShape::kLine;
    return (bits & KV_MULTIPART_TYPE_MASK) ? EShape::kMultiPoint : EShape::kPoint;
}

// A kind with no shape field type falls back to binary.
EFieldTypeEnum ShapeFieldType(int shapeKind) {
    switch (shapeKind) {
        case EShape::kPoint:
            return eFieldTypeShapePoint;
        case EShape::kLine:
            return eFieldTypeShapeLine;
        case EShape::kPolygon:
            return eFieldTypeShapePolygon;
        case EShape::kMultiPoint:
            return eFieldTypeShapeMultiPoint;
        default:
            return eFieldTypeBinary;
    }
}

// The fields an annotation layer adds after "FeatureId"; their values come
// from each feature's annotation.
void AppendAnnotationFields(std::vector<ETableField>& fields) {
    // The annotation fields follow FeatureId in a fixed order; their widths and scales are given
    // here.
    for (const char* name : {"Level", "Symbol", "Just_"})
        fields.emplace_back(name, eFieldTypeInteger, 12, 12, 0);
    for (const char* name : {"Height", "Gap_Ratio", "X_Offset", "Y_Offset"})
        fields.emplace_back(name, eFieldTypeDouble, 16, 12, 6);
    fields.emplace_back("Text", eFieldTypeFixedText, 82, 82, 0);
}

// The join term for the server's database kind: outer-join markers where the
// database has them, a plain equality otherwise.
std::string JoinTerm(const std::string& host, const std::string& instance,
                     const std::string& ownKey, const std::string& relatedKey) {
    KV_INSTANCE_CONFIG config{};
    const int kind =
        KV_instance_configuration(host.c_str(), instance.c_str(), &config) == KV_SUCCESS
            ? config.database_kind
            : 0;
    // A configuration that cannot be read counts as kind 0 and gets the plain equality. Example:
    // keys t.a and r.b give " ( t.a = r.b (+) ) " for kind 1.
    if (kind == 1)
        return " ( " + ownKey + " = " + relatedKey + " (+) ) ";
    if (kind == 3 || kind == 5)
        return " ( " + ownKey + " *= " + relatedKey + " ) ";
    return " ( " + ownKey + " = " + relatedKey + " ) ";
}

}  // namespace

EKovaTable::EKovaTable(KovaConnection* connection, const std::string& layerName, std::string host,
                       const std::string& database)
    : EFeatureTable(layerName),
      m_connection(connection),
      m_host(std::move(host)),
      m_instance(database.substr(0, database.find(':'))) {
    // The name is split at its last two dots. Example: s.roads.shape.Lines gives server table
    // s.roads, spatial column shape and kind Lines. With fewer than two dots, or a dot only at the
    // start, the table stays closed.
    const std::size_t last = layerName.rfind('.');
    const std::size_t previous =
        last == std::string::npos || last == 0 ? std::string::npos : layerName.rfind('.', last - 1);
    if (previous == std::string::npos)
        return;
    m_serverTable = layerName.substr(0, previous);
    m_spatialColumn = layerName.substr(previous + 1, last - previous - 1);
    m_kind = layerName.substr(last + 1);
    if (m_serverTable.empty() || m_spatialColumn.empty() || m_kind.empty())
        return;
    // The open count starts at 1 only for a layer that opened.
    m_isOpen = OpenLayer(m_kind);
    m_openCount = m_isOpen ? 1 : 0;
}

EKovaTable::~EKovaTable() {
    if (m_layerInfo)
        KV_layerinfo_free(m_layerInfo);
    if (m_coordRef)
        KV_coordref_free(m_coordRef);
}

bool EKovaTable::OpenLayer(const std::string& kind) {
    KovaConnection& c = *m_connection;
    // Each step's result is recorded on the connection, and the first failure stops the open. The
    // shape bits read last drive the shape kind and the mixed test.
    if (c.Record(KV_coordref_create(&m_coordRef)) != KV_SUCCESS ||
        c.Record(KV_layerinfo_create(m_coordRef, &m_layerInfo)) != KV_SUCCESS ||
        c.Record(KV_layer_get_info(c.GetHandle(), m_serverTable.c_str(), m_spatialColumn.c_str(),
                                   m_layerInfo)) != KV_SUCCESS ||
        c.Record(KV_layerinfo_get_coordref(m_layerInfo, m_coordRef)) != KV_SUCCESS ||
        c.Record(KV_layerinfo_get_shape_types(m_layerInfo, &m_shapeBits)) != KV_SUCCESS)
        return false;
    char table[KV_QUALIFIED_TABLE_NAME_LEN] = {}, column[KV_MAX_NAME_LEN] = {};
    // strnlen keeps the copy inside the buffer even without a terminator. When the library gives
    // no spatial column, the server table is used as the layer table.
    m_layerTable = KV_layerinfo_get_spatial_column(m_layerInfo, table, column) == KV_SUCCESS
                       ? std::string(table, strnlen(table, sizeof table))
                       : m_serverTable;
    m_is3D = KV_layerinfo_is_3D(m_layerInfo) != 0;
    m_isMeasured = KV_layerinfo_is_measured(m_layerInfo) != 0;

    // The kind word from the name decides the shape kind. Annotations are lines with annotation
    // fields; any other word takes the kind from the shape bits.
    if (EqualsIgnoreCase(kind, "Points"))
        m_shapeKind = EShape::kPoint;
    else if (EqualsIgnoreCase(kind, "MultiPoints"))
        m_shapeKind = EShape::kMultiPoint;
    else if (EqualsIgnoreCase(kind, "Lines"))
        m_shapeKind = EShape::kLine;
    else if (EqualsIgnoreCase(kind, "Polygons"))
        m_shapeKind = EShape::kPolygon;
    else if (EqualsIgnoreCase(kind, "Annotations"))
        m_shapeKind = EShape::kLine, m_annotation = true;
    else
        m_shapeKind = ShapeKindFromBits(m_shapeBits);

    // Example: point and line bits give 2 families, so the layer is mixed unless it holds
    // annotations, and MakeRecordSet then adds an entity filter.
    const int families = ((m_shapeBits & kPointFamily) != 0) + ((m_shapeBits & kLineFamily) != 0) +
                         ((m_shapeBits & kAreaFamily) != 0);
    m_mixed = families > 1 && !m_annotation;

    if (c.Record(KV_table_get_permissions(c.GetHandle(), m_serverTable.c_str(), &m_permissions)) !=
            KV_SUCCESS ||
        !DescribeFields())
        return false;

    // When QueryCoordinateSystem finds none, the server's description is read into a 64 KiB buffer
    // and converted from WKT.
    if (!QueryCoordinateSystem()) {
        std::vector<char> text(65536);
        if (KV_coordref_get_description(m_coordRef, text.data(), text.size()) == KV_SUCCESS)
            SetCoordinateSystem(MakeCoordSysFromWkt(text.data()));
    }
    return true;
}

bool EKovaTable::DescribeFields() {
    // Everything starts over from FeatureId (plus any annotation fields) and drops every related
    // table and join, which is what RemoveAllRelatedAttributes2 relies on. Success also needs the
    // spatial column to have been found among the columns.
    m_fields.clear();
    m_select.clear();
    m_editColumns.clear();
    m_spatialPosition = -1;
    m_queryTables = {m_serverTable};
    m_joinClause.clear();
    m_fields.emplace_back("FeatureId", eFieldTypeInteger, 12, 12, 0);
    if (m_annotation)
        AppendAnnotationFields(m_fields);
    const ETableField shapeField("shape", ShapeFieldType(m_shapeKind));
    return DescribeColumns(*m_connection, m_serverTable, "", m_spatialColumn, shapeField, m_fields,
                           m_select, &m_spatialPosition, &m_editColumns) == KV_SUCCESS &&
           m_spatialPosition >= 0;
}

int EKovaTable::ServerSearchMethod(int method) {
    // Example: 1 gives 2, 12 gives 13 and 14 gives 15; 0, 13 and anything beyond 14 give 0.
    if (method >= 1 && method <= 12)
        return method + 1;
    return method == 14 ? 15 : 0;
}

std::string EKovaTable::EntityFilter(const std::string& c, int shapeKind) {
    // Builds an OR of entity codes on column `c`, taken as given, and every kind also admits 0.
    // Other kinds give an empty filter.
    switch (shapeKind) {
        case EShape::kPoint:
            return "(( " + c + ".ENTITY = 1) OR (" + c + ".ENTITY = 0))";
        case EShape::kLine:
            return "(( " + c + ".ENTITY = 2) OR ( " + c + ".ENTITY = 4) OR ( " + c +
                   ".ENTITY = 258) OR ( " + c + ".ENTITY = 260) OR (" + c + ".ENTITY = 0))";
        case EShape::kPolygon:
            return "(( " + c + ".ENTITY = 8) OR ( " + c + ".ENTITY = 264) OR (" + c +
                   ".ENTITY = 0))";
        case EShape::kMultiPoint:
            return "(( " + c + ".ENTITY = 1) OR ( " + c + ".ENTITY = 257) OR (" + c +
                   ".ENTITY = 0))";
        default:
            return {};
    }
}

std::unique_ptr<EKovaRecordSet> EKovaTable::MakeRecordSet(const std::string& where,
                                                          const std::vector<std::string>* columns,
                                                          std::string& whereInUse) {
    // A table that did not open makes no record set, and the callers then answer null.
    if (!m_isOpen)
        return nullptr;
    // The table filter and the caller's clause are joined with AND. On mixed layers, only entities
    // of this table's kind are also kept.
    whereInUse = JoinWhereClauseWithAnd(GetFilterExpression(), where);
    if (m_mixed)
        whereInUse = JoinWhereClauseWithAnd(whereInUse, EntityFilter(m_spatialColumn, m_shapeKind));
    if (!columns)
        columns = GetDefaultColumns();
    return std::make_unique<EKovaRecordSet>(*this, columns);
}

std::unique_ptr<ERecordSet> EKovaTable::CreateRecordSet(const std::string& where,
                                                        const std::vector<std::string>* columns) {
    std::string whereInUse;
    std::unique_ptr<EKovaRecordSet> recordSet = MakeRecordSet(where, columns, whereInUse);
    if (!recordSet)
        return nullptr;
    // A table filter shape turns the plain record set into a spatial query that keeps matching
    // records, with no buffer.
    if (const EShape* filter = GetFilterShape())
        recordSet->SpatialQuery(*filter, ServerSearchMethod(GetFilterMethod()), true, 0.0,
                                whereInUse);
    else
        recordSet->AttributeQuery(whereInUse);
    return recordSet;
}

std::unique_ptr<ERecordSet> EKovaTable::SearchByShape(const EShape& shape, int method, bool flag,
                                                      const std::string& where,
                                                      const std::vector<std::string>* columns) {
    std::string whereInUse;
    std::unique_ptr<EKovaRecordSet> recordSet = MakeRecordSet(where, columns, whereInUse);
    if (recordSet)
        recordSet->SpatialQuery(shape, ServerSearchMethod(method), flag, 0.0, whereInUse);
    return recordSet;
}

std::unique_ptr<ERecordSet> EKovaTable::SearchByRecordSetShapes(
    ERecordSet& source, int method, bool flag, const std::string& where,
    const std::vector<std::string>* columns) {
    std::string whereInUse;
    std::unique_ptr<EKovaRecordSet> recordSet = MakeRecordSet(where, columns, whereInUse);
    if (recordSet)
        recordSet->SourceQuery(source, ServerSearchMethod(method), flag, 0.0, whereInUse);
    return recordSet;
}

std::unique_ptr<ERecordSet> EKovaTable::SearchWithinDistance(
    const EShape& shape, double distance, const std::string& where,
    const std::vector<std::string>* columns) {
    std::string whereInUse;
    std::unique_ptr<EKovaRecordSet> recordSet = MakeRecordSet(where, columns, whereInUse);
    // Distance searches use the edge-or-area method, with the distance as the buffer of the search
    // shape.
    if (recordSet)
        recordSet->SpatialQuery(shape, KV_SM_EDGE_OR_AREA, true, distance, whereInUse);
    return recordSet;
}

std::unique_ptr<ERecordSet> EKovaTable::SearchRecordSetWithinDistance(
    ERecordSet& source, double distance, const std::string& where,
    const std::vector<std::string>* columns) {
    std::string whereInUse;
    std::unique_ptr<EKovaRecordSet> recordSet = MakeRecordSet(where, columns, whereInUse);
    if (recordSet)
        recordSet->SourceQuery(source, KV_SM_EDGE_OR_AREA, true, distance, whereInUse);
    return recordSet;
}

bool EKovaTable::AddRelatedAttributes2(const std::string& ownKeyField, EAttributeTable* table,
                                       const std::string& relatedKeyField, bool, bool& linked) {
    // `linked` is set before any check, so it is true even when the call fails.
    linked = true;
    // Only tables of this plugin's attribute kind, marked by their cache size, can be joined.
    if (!m_isOpen || !table || table->GetCacheSize() != KovaAttributeTable::kCacheSizeMark)
        return false;
    // Both keys must name known fields: they are written into the join clause.
    if (FindField(ownKeyField) < 1 || !table->ContainsField(relatedKeyField))
        return false;
    const std::string& related = table->GetName();
    // The related columns are appended to the fields and select list under the related table's
    // prefix. No edit columns are described for them.
    if (DescribeColumns(*m_connection, related, related + ".", "", {}, m_fields, m_select,
                        nullptr) != KV_SUCCESS)
        return false;
    m_queryTables.push_back(related);
    // Each further related table adds its own term, joined with AND.
    if (!m_joinClause.empty())
        m_joinClause += " AND ";
    m_joinClause += JoinTerm(m_host, m_instance, m_serverTable + "." + ownKeyField,
                             related + "." + relatedKeyField);
    return true;
}

bool EKovaTable::RemoveAllRelatedAttributes2() {
    return m_isOpen && DescribeFields();
}

ERectangle EKovaTable::GetExtent() {
    // The extent is cached after the first call.
    if (m_extent)
        return *m_extent;
    if (!m_isOpen)
        return {};
    KV_ENVELOPE e{};
    // When the layer's stored envelope cannot be read or is empty (min not below max on both
    // axes), the server computes the extent from zeros, and its result is used whatever it
    // answers.
    if (m_connection->Record(KV_layerinfo_get_envelope(m_layerInfo, &e)) != KV_SUCCESS ||
        !(e.minx < e.maxx && e.miny < e.maxy)) {
        e = {};
        m_connection->Record(KV_layer_calculate_extent(m_connection.handle(), m_serverTable.c_str(),
                                                       m_spatialColumn.c_str(), &e));
    }
    m_extent = ERectangle(e.minx, e.miny, e.maxx, e.maxy);
    return *m_extent;
}

bool EKovaTable::IsVersioned() {
    // The answer is cached after the first call. Before client release 80 it is always false.
    if (m_versioned)
        return *m_versioned;
#if KOVACLIENT_RELEASE >= 80
    KV_REGINFO info = nullptr;
    bool versioned = false;
    if (KV_reginfo_create(&info) == KV_SUCCESS) {
        versioned = KV_registration_get_info(m_connection.handle(), m_serverTable.c_str(), info) ==
                        KV_SUCCESS &&
                    KV_reginfo_is_multiversion(info) != 0;
        KV_reginfo_free(info);
    }
    m_versioned = versioned;
#else
    m_versioned = false;
#endif
    return *m_versioned;
}
