/*
 * Reads rows of a layer table, each with its row id, its shape and its attribute values, through a
 * KovaCursor, optionally narrowed by spatial filters. There are three entry points. AttributeQuery
 * runs with no shape. SpatialQuery searches with one shape. SourceQuery searches with each shape
 * of another record set in turn, re-running the server query for each shape. All three call
 * StartQuery, which prepares the cursor and joins the table's join clause to the where clause,
 * then MoveFirst, which runs Execute and fetches a row. Five server shapes live from construction
 * to destruction; m_feature is bound as an output column, so every fetch refills it. Annotation
 * layers expose fields 1 to 8 from the feature's annotation instead of from the row.
 */
#include "plugins/kovasrc/EKovaRecordSet.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "plugins/framework/TextCompare.h"
#include "plugins/kovasrc/EKovaTable.h"
#include "plugins/kovasrc/KovaShapes.h"

E_IMPLEMENT_RUNTIME_CLASS(EKovaRecordSet, ERecordSet)

namespace {

// GetFieldIndex maps these names to fields 1 to 8 in this order.
constexpr std::array<const char*, 8> kAnnotationFields = {
    "Level", "Symbol", "Just_", "Height", "Gap_Ratio", "X_Offset", "Y_Offset", "Text"};

bool IsShapeOrId(const std::string& column) {
    return EqualsIgnoreCase(column, "Shape") || EqualsIgnoreCase(column, "FeatureId");
}

// The simple-line rule holds when the simple-line bits are set and the general line bits are not.
// It is paired with the table's 3D and measured flags.
KovaLayerShapeRules RulesOf(const EKovaTable& table) {
    const int32_t bits = table.GetShapeBits();
    return {(bits & KV_SIMPLE_LINE_TYPE_MASK) && !(bits & KV_LINE_TYPE_MASK), table.Is3D(),
            table.IsMeasured()};
}

// A shape of the table's kind: a single point read from a multipoint layer
// becomes a multipoint of one.
std::unique_ptr<EShape> OfTableKind(std::unique_ptr<EShape> shape, int kind) {
    // Z and M are carried over only when nonzero, so a point with z = 0 yields a multipoint
    // without Z.
    if (shape && kind == EShape::kMultiPoint && shape->GetShapeType() == EShape::kPoint) {
        auto points = std::make_unique<EMultiPoint>();
        const auto& point = static_cast<const EPoint&>(*shape);
        const EVertex vertex{point.x, point.y};
        points->AddPart({&vertex, 1});
        if (point.z != 0) {
            points->SetHasZ(true);
            points->GetZ()[0] = point.z;
        }
        if (point.m != 0) {
            points->SetHasMeasures(true);
            points->GetMeasures()[0] = point.m;
        }
        return points;
    }
    return shape;
}

}  // namespace

EKovaRecordSet::EKovaRecordSet(EKovaTable& table, const std::vector<std::string>* columns)
    : KovaValueRecordSet(columns, table.GetConnection()), m_table(&table) {
    // All five shapes use the table's coordinate reference. The destructor frees the same five.
    for (KV_SHAPE* shape :
         {&m_feature, &m_filterShape, &m_searchShape, &m_bufferShape, &m_savedShape})
        KV_shape_create(table.GetCoordRef(), shape);
    m_isOpen = true;
}

EKovaRecordSet::~EKovaRecordSet() {
    if (m_editStream) {
        KV_stream_close(m_editStream, 1);
        KV_stream_free(m_editStream);
    }
    for (KV_SHAPE shape : {m_feature, m_filterShape, m_searchShape, m_bufferShape, m_savedShape})
        KV_shape_free(shape);
}

ETable* EKovaRecordSet::GetTable() {
    return m_table;
}

bool EKovaRecordSet::StartQuery(const std::string& where, bool spatial) {
    if (!m_cursor.Prepare())
        return false;
    const std::string& join = m_table->GetJoinClause();
    // For example, join "a.k = b.k" with where "x > 1" gives "a.k = b.k AND  ( x > 1 )"; an empty
    // side leaves the other unchanged.
    m_where = join.empty() ? where : where.empty() ? join : join + " AND " + " ( " + where + " )";
    m_spatial = spatial;
    m_row.Reset(m_table->GetFields());
    // One change bit per row field, cleared on every row read.
    m_changed = EBitSet(m_row.size());
    m_cursor.Restart();
    return true;
}

bool EKovaRecordSet::AttributeQuery(const std::string& where) {
    m_source = nullptr;
    return StartQuery(where, false) && MoveFirst();
}

bool EKovaRecordSet::SpatialQuery(const EShape& shape, int method, bool flag, double distance,
                                  const std::string& where) {
    m_source = nullptr;
    // The shape is cloned, so the caller's shape need not outlive the query.
    m_search = shape.Clone();
    m_method = method;
    m_flag = flag;
    m_distance = distance;
    // The search shape must be converted before MoveFirst, because Execute's spatial constraints
    // use m_searchShape or m_bufferShape.
    return StartQuery(where, true) && PrepareSearchShape() && MoveFirst();
}

bool EKovaRecordSet::SourceQuery(ERecordSet& source, int method, bool flag, double distance,
                                 const std::string& where) {
    m_source = &source;
    m_method = method;
    m_flag = flag;
    m_distance = distance;
    if (!StartQuery(where, true))
        return false;
    // A source with no usable shape gives an empty result, not an error.
    if (!NextSourceShape(true)) {
        m_cursor.End();
        return true;
    }
    return MoveFirst();
}

// Moves the source to its first or next record, then skips records with no shape or an empty one.
// Returns false when the source fails or runs out; otherwise it converts the found shape for the
// next search.
bool EKovaRecordSet::NextSourceShape(bool first) {
    if (first ? !m_source->MoveFirst() : !m_source->MoveNext())
        return false;
    for (; !m_source->IsEOF(); m_source->MoveNext()) {
        std::unique_ptr<EShape> shape = m_source->GetShape();
        if (shape && !shape->IsEmpty()) {
            m_search = std::move(shape);
            return PrepareSearchShape();
        }
    }
    return false;
}

bool EKovaRecordSet::PrepareSearchShape() {
    // A view rectangle goes to the server as it is, not cut to the layer's extent: the
    // extent known here is the server's estimate from its statistics, which leaves out
    // features added since, and the server's index gains nothing from a smaller window.
    if (m_cursor.Check(ShapeToServer(*m_search, RulesOf(*m_table), m_searchShape)) < 0)
        return m_cursor.Fail(m_cursor.lastResult());
    // A buffer is built only for a positive distance, and the search then uses it instead of the
    // plain shape.
    if (m_distance > 0 && m_cursor.Check(KV_shape_generate_buffer(m_searchShape, m_distance, 20000,
                                                                  m_bufferShape)) < 0)
        return m_cursor.Fail(m_cursor.lastResult());
    // The table's own filter shape is converted on every call, along with each new search shape.
    if (const EShape* filter = m_table->GetFilterShape()) {
        if (m_cursor.Check(ShapeToServer(*filter, RulesOf(*m_table), m_filterShape)) < 0)
            return m_cursor.Fail(m_cursor.lastResult());
    }
    return true;
}

bool EKovaRecordSet::SetSpatialConstraints() {
    // The first filter is the search; the second exists only when the table has a filter shape.
    std::vector<KV_FILTER> filters(m_table->GetFilterShape() ? 2 : 1);
    for (KV_FILTER& filter : filters) {
        // Names that would not fit the fixed buffers fail with KV_INVALID_ARGUMENT instead of
        // being cut short.
        if (m_table->GetServerTable().size() >= sizeof filter.table ||
            m_table->GetSpatialColumn().size() >= sizeof filter.column)
            return m_cursor.Fail(KV_INVALID_ARGUMENT);
        std::snprintf(filter.table, sizeof filter.table, "%s", m_table->GetServerTable().c_str());
        std::snprintf(filter.column, sizeof filter.column, "%s",
                      m_table->GetSpatialColumn().c_str());
    }
    filters[0].shape = m_distance > 0 ? m_bufferShape : m_searchShape;
    filters[0].method = m_method;
    // The client library's truth flag keeps the features in the relation when
    // set; the view rectangle (method 0) must keep those inside it.
    filters[0].truth = m_flag ? 1 : 0;
    if (filters.size() == 2) {
        filters[1].shape = m_filterShape;
        // The table's filter method is translated to the server's method code, and the filter
        // always keeps the features in that relation.
        filters[1].method = EKovaTable::ServerSearchMethod(m_table->GetFilterMethod());
        filters[1].truth = 1;
    }
    // Only an exact KV_SUCCESS counts; any other result is recorded as a failure.
    return m_cursor.Check(KV_stream_set_spatial_constraints(m_cursor.stream(), KV_SPATIAL_FIRST, 1,
                                                            static_cast<int16_t>(filters.size()),
                                                            filters.data())) == KV_SUCCESS ||
           m_cursor.Fail(m_cursor.lastResult());
}

bool EKovaRecordSet::Execute() {
    const std::string& table = m_table->GetServerTable();
    std::vector<std::string> tables = m_table->GetQueryTables();
    m_row.ClearSelect();
    // The row id is always the first column, so ReadRow reads it as column 1 into m_row[0]. Index
    // -1 ties it to no field.
    m_row.Select("KV_ROW_ID", -1);
    if (!m_columns) {
        m_row.Select(m_table->GetSelectList());
    } else {
        // With an explicit column list, the spatial column is second, which is why shapeColumn is
        // 2 below.
        m_row.Select(table + "." + m_table->GetSpatialColumn(), -1);
        const bool idAndShapeOnly = std::all_of(m_columns->begin(), m_columns->end(), IsShapeOrId);
        // When only Shape and FeatureId are asked for and there is no where clause, the joined
        // tables are dropped and only the first query table is read.
        if (idAndShapeOnly && m_where.empty())
            tables.resize(1);
        for (const std::string& column : *m_columns) {
            const int field = GetFieldIndex(column);
            // Annotation fields 1 to 8 come from the feature's annotation, so they are not
            // selected as columns.
            const bool annotation = m_table->IsAnnotation() && field >= 1 && field <= 8;
            if (IsShapeOrId(column) || annotation)
                continue;
            // Own fields are read through this table; joined ones are named "<table>.<column>".
            m_row.Select(m_table->IsFieldBase(column) ? table + "." + column : column, field);
        }
    }
    // With the default list, the shape column follows the row id at the list's spatial position;
    // for example, position 3 gives column 5.
    const int16_t shapeColumn =
        m_columns ? 2 : static_cast<int16_t>(m_table->GetSpatialPosition() + 2);
    if (m_row.SelectSize() > KV_MAX_QUERY_COLUMNS)
        return m_cursor.Fail(KV_INVALID_ARGUMENT);
    const std::vector<const char*> names = m_row.SelectNames();

    m_selectTables = std::move(tables);
    KovaConstruct construct(m_selectTables, m_where);
    if (m_cursor.Check(construct.result()) != KV_SUCCESS)
        return m_cursor.Fail(construct.result());
    KV_STREAM stream = m_cursor.stream();
    if (m_cursor.Check(KV_stream_query(stream, static_cast<int16_t>(names.size()), names.data(),
                                       construct.get())) < 0)
        return m_cursor.Fail(m_cursor.lastResult());
    // Spatial constraints are set after the query is defined and before the output binding and
    // execution.
    if (m_spatial && !SetSpatialConstraints())
        return false;
    if (m_cursor.Check(KV_stream_bind_output_column(stream, shapeColumn, m_feature)) < 0 ||
        m_cursor.Check(KV_stream_execute(stream)) < 0)
        return m_cursor.Fail(m_cursor.lastResult());
    return true;
}

bool EKovaRecordSet::MoveFirst() {
    const int state = m_cursor.state();
    if (state < 0)
        return false;
    CancelUpdate();
    // A source query is always re-run from the source's first shape, because the loaded first row
    // may belong to any shape. A plain query already at kFirst needs nothing.
    if (state == KovaCursor::kFirst && !m_source)
        return true;
    if (state != KovaCursor::kExecuted) {
        if (!m_cursor.Prepare())
            return false;
        m_cursor.Restart();
        // Restarting also restarts the source; a source with no usable shape leaves an empty,
        // ended result.
        if (m_source && !NextSourceShape(true)) {
            m_cursor.End();
            return true;
        }
    }
    if (!Execute())
        return false;
    if (!MoveNext())
        return false;
    if (m_cursor.state() != KovaCursor::kPastEnd)
        m_cursor.setState(KovaCursor::kFirst);
    return true;
}

bool EKovaRecordSet::MoveNext() {
    if (m_cursor.state() < 0 || m_cursor.state() == KovaCursor::kPastEnd)
        return false;
    CancelUpdate();
    // When one source shape's rows are used up, the next shape is searched. A feature that meets
    // several source shapes is returned once for each.
    for (;;) {
        const int32_t result = m_cursor.Fetch();
        if (result == KV_SUCCESS) {
            ReadRow(m_cursor.stream());
            return true;
        }
        if (result != KV_FINISHED)
            return false;
        // Searching by another record set's shapes: go on with its next shape.
        if (!m_source || !NextSourceShape(false)) {
            m_cursor.End();
            return true;
        }
        const int state = m_cursor.state();
        if (!m_cursor.Prepare() || !Execute())
            return false;
        // Restores the state from before Prepare and Execute, so moving on to the next source
        // shape leaves the cursor's position state as it was.
        m_cursor.setState(state);
    }
}

void EKovaRecordSet::ReadRow(KV_STREAM stream) {
    // Errors go to the cursor for the query stream and to CheckEdit for any other stream, such as
    // the edit stream.
    const auto check = [&](int32_t result) {
        return stream == m_cursor.stream() ? m_cursor.Check(result) : CheckEdit(result);
    };
    int32_t rowId = -1;
    // A failed read leaves m_row[0] null and m_rowId -1.
    if (check(KV_stream_get_integer(stream, 1, &rowId)) == KV_SUCCESS)
        m_row[0] = EDBValue::Integer(rowId);
    else
        m_row[0].SetNull();
    m_rowId = rowId;
    m_row.Read(stream, check);
    m_changed.ClearAll();
}

// Needs at least one of the insert, update or delete privileges, and the table must be neither
// annotation nor versioned.
bool EKovaRecordSet::CanUpdate() {
    return (m_table->GetPermissions() &
            (KV_INSERT_PRIVILEGE | KV_UPDATE_PRIVILEGE | KV_DELETE_PRIVILEGE)) &&
           !m_table->IsAnnotation() && !m_table->IsVersioned();
}

long EKovaRecordSet::GetPosition() {
    // -1 unless a record is loaded and the cursor's last result was a success.
    return HasRecord() && m_cursor.lastResult() == KV_SUCCESS ? m_rowId : -1;
}

int EKovaRecordSet::GetFieldIndex(const std::string& name) {
    // Annotation names are matched case-sensitively and give their place plus one; for example,
    // "Height" gives 4.
    if (m_table->IsAnnotation()) {
        for (std::size_t i = 0; i < kAnnotationFields.size(); ++i) {
            if (name == kAnnotationFields[i])
                return static_cast<int>(i) + 1;
        }
    }
    return m_table->FieldIndex(name);
}

// Creates a fresh annotation for each call and frees it at the end. The value stays null if any
// step fails. Fields 2 and 3 both read the symbol; 4 and 5 read the first and second text-size
// numbers; 6 and 7 read the offsets; any other index reads the text.
EDBValue EKovaRecordSet::AnnotationValue(int index) {
    KV_ANNO anno = nullptr;
    EDBValue value;
    if (KV_anno_create(&anno) != KV_SUCCESS)
        return value;
    if (m_cursor.Check(KV_shape_get_anno(m_feature, anno)) == KV_SUCCESS) {
        int32_t number = 0;
        double first = 0, second = 0;
        switch (index) {
            case 1:
                if (KV_anno_get_level(anno, &number) == KV_SUCCESS)
                    value.SetInteger(number);
                break;
            case 2:
            case 3:
                if (KV_anno_get_symbol(anno, &number) == KV_SUCCESS)
                    value.SetInteger(number);
                break;
            case 4:
            case 5:
                if (KV_anno_get_text_size(anno, &first, &second) == KV_SUCCESS)
                    value.SetReal(index == 4 ? first : second, 6);
                break;
            case 6:
            case 7:
                if (KV_anno_get_offset(anno, &first, &second) == KV_SUCCESS)
                    value.SetReal(index == 6 ? first : second, 6);
                break;
            default: {
                // Zero-filled, so the text stays terminated within the 82 bytes.
                char text[82] = {};
                if (KV_anno_get_text(anno, text, sizeof text) >= 0)
                    value.SetString(text);
                break;
            }
        }
    }
    KV_anno_free(anno);
    return value;
}

EDBValue EKovaRecordSet::ValueAt(int index) {
    if (!HasRecord() || index < 0)
        return {};
    // Annotation fields are read from the loaded feature, not from the row.
    if (m_table->IsAnnotation() && index >= 1 && index <= 8)
        return AnnotationValue(index);
    return m_row.At(index);
}

bool EKovaRecordSet::QueryKeyValue(EDBValue& value) {
    // Always succeeds, even with no record loaded, and gives the last row id read.
    value = EDBValue::Integer(m_rowId);
    return true;
}

std::unique_ptr<EShape> EKovaRecordSet::GetShape() {
    if (!HasRecord() || m_cursor.state() == KovaCursor::kPastEnd)
        return nullptr;
    // Ordinary layers convert the fetched feature and adapt it to the table's shape kind.
    if (!m_table->IsAnnotation())
        return OfTableKind(ShapeFromServer(m_feature), m_table->GetShapeType());
    KV_ANNO anno = nullptr;
    KV_SHAPE placement = nullptr;
    std::unique_ptr<EShape> shape;
    // For annotation, the shape is the annotation's placement; each step runs only if the one
    // before succeeded.
    if (KV_anno_create(&anno) == KV_SUCCESS &&
        KV_shape_create(m_table->GetCoordRef(), &placement) == KV_SUCCESS &&
        KV_shape_get_anno(m_feature, anno) == KV_SUCCESS &&
        KV_anno_get_placement(anno, placement) == KV_SUCCESS)
        shape = ShapeFromServer(placement);
    KV_shape_free(placement);
    KV_anno_free(anno);
    return shape;
}

bool EKovaRecordSet::QueryShape(EShape& shape) {
    std::unique_ptr<EShape> current = GetShape();
    // The shape types must match. Only points and multi-part shapes are copied, and any other type
    // fails.
    if (!current || current->GetShapeType() != shape.GetShapeType())
        return false;
    if (auto* point = dynamic_cast<EPoint*>(&shape)) {
        *point = static_cast<const EPoint&>(*current);
        return true;
    }
    if (auto* multi = dynamic_cast<EMultiShape*>(&shape)) {
        *multi = static_cast<const EMultiShape&>(*current);
        return true;
    }
    return false;
}

bool EKovaRecordSet::ComputeColumnStats(const std::string& column, EColumnStats& stats) {
    // The server statistics call takes only tables and a where clause, so spatial queries use the
    // base-class computation instead.
    if (m_spatial)
        return ERecordSet::ComputeColumnStats(column, stats);
    const std::string name =
        EqualsIgnoreCase(column, "FeatureId") ? m_table->GetSpatialColumn() + ".fid" : column;
    return ComputeServerStats(*m_table->GetConnection(), name, m_table->GetQueryTables(), m_where,
                              stats);
}
