// Layers (PostGIS geometry columns), their coordinate references and extents.
#include "platform/kovaclient/LayerInfo.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>

#include "platform/kovaclient/Catalog.h"
#include "platform/kovaclient/ErrorRecord.h"
#include "platform/kovaclient/SqlText.h"

namespace kova {
namespace {

// Shape-type bits of one PostGIS geometry type name (POINT, MULTIPOLYGONM, ...).
int32_t bitsForType(std::string type) {
    // A trailing M marks a measured type and does not change the kinds, so POINTM is read as
    // POINT. GEOMETRYCOLLECTIONM is left whole and is still caught by the prefix tests below.
    if (type.size() > 1 && type.back() == 'M' && type != "GEOMETRYCOLLECTIONM") {
        type.pop_back();
    }
    const bool multi = type.rfind("MULTI", 0) == 0 || type.rfind("GEOMETRYCOLLECTION", 0) == 0;
    int32_t bits = multi ? KV_MULTIPART_TYPE_MASK : 0;
    // Tests run in this order by substring, so MULTIPOINT gets the point bit. For example,
    // MULTILINESTRINGM becomes MULTILINESTRING and answers 262144 | 4 | 8 = 262156. A name that
    // matches none, such as GEOMETRY, answers 0.
    if (type.find("POINT") != std::string::npos) {
        bits |= KV_POINT_TYPE_MASK;
    } else if (type.find("LINESTRING") != std::string::npos) {
        // Every line type also counts as a simple line.
        bits |= KV_LINE_TYPE_MASK | KV_SIMPLE_LINE_TYPE_MASK;
    } else if (type.find("POLYGON") != std::string::npos) {
        bits |= KV_AREA_TYPE_MASK;
    } else if (type.rfind("GEOMETRYCOLLECTION", 0) == 0) {
        // A collection may hold any kind, so it gets all four kind bits besides the multipart bit.
        bits |=
            KV_POINT_TYPE_MASK | KV_LINE_TYPE_MASK | KV_SIMPLE_LINE_TYPE_MASK | KV_AREA_TYPE_MASK;
    }
    return bits;
}

// A column declared as plain "geometry" may hold anything: ask its rows.
int32_t bitsFromRows(KV_Connection& c, KV_ERROR& error, const std::string& schema,
                     const std::string& table, const std::string& column, int32_t& bits) {
    Result r;
    // The DISTINCT scan reads every row of the table, so its cost grows with the table. The
    // identifiers are quoted into the text rather than bound, since they name objects.
    const int32_t rc =
        execute(c, error,
                "SELECT DISTINCT upper(GeometryType(" + quoteIdentifier(c.pg, column) + ")) FROM " +
                    quoteIdentifier(c.pg, schema) + "." + quoteIdentifier(c.pg, table),
                {}, false, r);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // Bits are replaced only after the query succeeded; a failure leaves the caller's value
    // unchanged, with the error record as execute set it. A table with no rows answers 0, and null
    // geometries add the nil bit.
    bits = 0;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        if (PQgetisnull(r.get(), i, 0)) {
            bits |= KV_NIL_TYPE_MASK;
        } else {
            bits |= bitsForType(PQgetvalue(r.get(), i, 0));
        }
    }
    return KV_SUCCESS;
}

using LayerKey = std::tuple<std::string, std::string, std::string>;

int32_t annotatedLayers(KV_Connection& c, KV_ERROR& error, std::set<LayerKey>& layers) {
    bool exists = false;
    int32_t rc = companionTableExists(c, error, "kova_annotation", exists);
    // When the kova_annotation table does not exist, the set stays empty and the answer is
    // KV_SUCCESS.
    if (rc != KV_SUCCESS || !exists) {
        return rc;
    }
    Result r;
    rc = execute(c, error,
                 "SELECT DISTINCT table_schema, table_name, column_name"
                 " FROM public.kova_annotation",
                 {}, false, r);
    // The rc test adds nothing after a failed query. Each key is schema, table and column as the
    // catalog holds them, which is the form fillLayer looks them up by.
    for (int i = 0; rc == KV_SUCCESS && i < PQntuples(r.get()); ++i) {
        layers.emplace(PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1),
                       PQgetvalue(r.get(), i, 2));
    }
    return rc;
}

// Columns: schema, table, column, srid, type, coord_dimension, visible, srtext.
const char* const kLayerSelect =
    "SELECT g.f_table_schema, g.f_table_name, g.f_geometry_column, g.srid, upper(g.type),"
    " g.coord_dimension, pg_table_is_visible(c.oid), s.srtext"
    " FROM geometry_columns g"
    " JOIN pg_namespace n ON n.nspname = g.f_table_schema"
    " JOIN pg_class c ON c.relnamespace = n.oid AND c.relname = g.f_table_name"
    " LEFT JOIN spatial_ref_sys s ON s.srid = g.srid";

// Reads one row of kLayerSelect by position, so the column order of that select and these indexes
// must change together.
int32_t fillLayer(KV_Connection& c, KV_ERROR& error, const PGresult* r, int row,
                  const std::set<LayerKey>& annotated, KV_LayerInfo& layer) {
    const std::string schema = PQgetvalue(r, row, 0), table = PQgetvalue(r, row, 1);
    layer.column = PQgetvalue(r, row, 2);
    const bool visible = std::strcmp(PQgetvalue(r, row, 6), "t") == 0;
    // A table the search path finds is named bare; any other is named schema.table.
    layer.table = visible ? table : schema + "." + table;
    layer.coordref.srid = std::atoi(PQgetvalue(r, row, 3));
    // The left join gives a null srtext for an srid missing from spatial_ref_sys. libpq reads that
    // null as an empty string, so the layer still comes back, with an empty description.
    layer.coordref.wkt = PQgetvalue(r, row, 7);
    const std::string type = PQgetvalue(r, row, 4);
    const int dims = std::atoi(PQgetvalue(r, row, 5));
    const bool measuredType = type.size() > 1 && type.back() == 'M';
    // coord_dimension 4 means both Z and M, and 3 means M when the type ends in M and Z otherwise.
    // POINTM with 3 gives hasM only, POINT with 3 gives hasZ only, and 2 gives neither.
    layer.hasM = dims == 4 || (dims == 3 && measuredType);
    layer.hasZ = dims == 4 || (dims == 3 && !measuredType);
    // Looked up with schema and table apart, not with layer.table, to match the keys
    // annotatedLayers stores.
    layer.annotated = annotated.count({schema, table, layer.column}) > 0;
    // Generic columns take their bits from their rows, and a failure of that scan fails the whole
    // layer.
    if (type == "GEOMETRY" || type == "GEOMETRYM") {
        return bitsFromRows(c, error, schema, table, layer.column, layer.shapeTypes);
    }
    layer.shapeTypes = bitsForType(type);
    return KV_SUCCESS;
}

int32_t extentQuery(KV_Connection& c, KV_ERROR& error, const std::string& sql,
                    const std::vector<Param>& params, KV_ENVELOPE& envelope) {
    Result r;
    const int32_t rc = execute(c, error, sql, params, false, r);
    // The envelope is zeroed first, so a failed query, a missing row or a null extent (an empty
    // table, or no estimate) leaves all four values 0. Only column 0 is tested, since all four are
    // null together.
    envelope = KV_ENVELOPE{};
    if (rc == KV_SUCCESS && PQntuples(r.get()) == 1 && !PQgetisnull(r.get(), 0, 0)) {
        envelope = {std::strtod(PQgetvalue(r.get(), 0, 0), nullptr),
                    std::strtod(PQgetvalue(r.get(), 0, 1), nullptr),
                    std::strtod(PQgetvalue(r.get(), 0, 2), nullptr),
                    std::strtod(PQgetvalue(r.get(), 0, 3), nullptr)};
    }
    return rc;
}

// The table and its spatial column; KV_LAYER_NOT_FOUND when the column is not one.
int32_t resolveLayer(KV_Connection& c, const char* table, const char* column, TableInfo& info,
                     const GeometryColumn*& geometry) {
    // Errors go into the connection's record: either resolveTable's own, or KV_LAYER_NOT_FOUND
    // when the table has no such geometry column.
    const int32_t rc = resolveTable(c, c.error, table, info);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    geometry = info.findGeometry(column);
    return geometry != nullptr ? KV_SUCCESS : setError(c.error, KV_LAYER_NOT_FOUND);
}

}  // namespace
}  // namespace kova

using namespace kova;

extern "C" {

int32_t KV_coordref_create(KV_COORDREF* coordref) {
    if (coordref == nullptr) {
        return KV_INVALID_POINTER;
    }
    *coordref = new KV_CoordRef;
    return KV_SUCCESS;
}

void KV_coordref_free(KV_COORDREF coordref) {
    delete coordref;
}

int32_t KV_coordref_get_description(KV_COORDREF coordref, char* text, size_t size) {
    if (coordref == nullptr || text == nullptr) {
        return KV_INVALID_POINTER;
    }
    // A size of 0 with a non-empty description writes nothing and answers KV_TRUNCATED.
    return copyText(text, size, coordref->wkt) ? KV_SUCCESS : KV_TRUNCATED;
}

int32_t KV_coordref_get_srid(KV_COORDREF coordref, int32_t* srid) {
    if (coordref == nullptr || srid == nullptr) {
        return KV_INVALID_POINTER;
    }
    *srid = coordref->srid;
    return KV_SUCCESS;
}

int32_t KV_layerinfo_create(KV_COORDREF coordref, KV_LAYERINFO* layer) {
    if (layer == nullptr) {
        return KV_INVALID_POINTER;
    }
    *layer = new KV_LayerInfo;
    // A null coordref leaves the layer's default reference; otherwise the layer starts from the
    // given reference's value.
    if (coordref != nullptr) {
        (*layer)->coordref = *coordref;
    }
    return KV_SUCCESS;
}

void KV_layerinfo_free(KV_LAYERINFO layer) {
    delete layer;
}

int32_t KV_layer_get_info_list(KV_CONNECTION connection, KV_LAYERINFO** layers, int32_t* count) {
    if (connection == nullptr || layers == nullptr || count == nullptr) {
        return KV_INVALID_POINTER;
    }
    *layers = nullptr;
    *count = 0;
    KV_Connection& c = *connection;
    std::set<LayerKey> annotated;
    // The annotation lookup runs first; if it fails, the layer query is skipped and that error is
    // returned.
    int32_t rc = annotatedLayers(c, c.error, annotated);
    Result r;
    if (rc == KV_SUCCESS) {
        rc = execute(c, c.error, std::string(kLayerSelect) + " ORDER BY 1, 2, 3", {}, false, r);
    }
    if (rc != KV_SUCCESS) {
        return rc;
    }
    const int n = PQntuples(r.get());
    // At least one slot is allocated, so with no layers a non-null array comes back with a count
    // of 0 and still has to be passed to KV_layer_free_info_list.
    auto* list = new KV_LAYERINFO[n > 0 ? n : 1];
    for (int i = 0; i < n; ++i) {
        list[i] = new KV_LayerInfo;
        rc = fillLayer(c, c.error, r.get(), i, annotated, *list[i]);
        if (rc != KV_SUCCESS) {
            // i + 1 includes the entry that just failed, since it was already allocated. The error
            // record keeps what fillLayer set.
            KV_layer_free_info_list(i + 1, list);
            return rc;
        }
    }
    *layers = list;
    *count = n;
    return KV_SUCCESS;
}

void KV_layer_free_info_list(int32_t count, KV_LAYERINFO* layers) {
    if (layers == nullptr) {
        return;
    }
    // count must be the one the list came with; each entry is deleted, then the array.
    for (int32_t i = 0; i < count; ++i) {
        delete layers[i];
    }
    delete[] layers;
}

int32_t KV_layer_get_info(KV_CONNECTION connection, const char* table, const char* column,
                          KV_LAYERINFO layer) {
    if (connection == nullptr || table == nullptr || column == nullptr || layer == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_Connection& c = *connection;
    TableInfo info;
    const GeometryColumn* geometry = nullptr;
    // Resolving first reports a missing table or column with its own code before the catalog is
    // queried.
    int32_t rc = resolveLayer(c, table, column, info, geometry);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    std::set<LayerKey> annotated;
    rc = annotatedLayers(c, c.error, annotated);
    Result r;
    if (rc == KV_SUCCESS) {
        rc = execute(c, c.error,
                     std::string(kLayerSelect) +
                         " WHERE g.f_table_schema = $1 AND g.f_table_name = $2"
                         " AND g.f_geometry_column = $3",
                     {Param{info.schema}, Param{info.name}, Param{geometry->name}}, false, r);
    }
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // A catalog that does not list exactly this one column as a layer answers KV_LAYER_NOT_FOUND.
    if (PQntuples(r.get()) != 1) {
        return setError(c.error, KV_LAYER_NOT_FOUND);
    }
    // The layer is filled into a local, so a failure leaves the caller's layer as it was; it is
    // moved in only once all of it succeeded.
    KV_LayerInfo made;
    rc = fillLayer(c, c.error, r.get(), 0, annotated, made);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // The planner's estimate is cheap; without statistics it is simply absent.
    KV_ERROR ignored{};
    // The estimate's error goes to a throwaway record and its code is dropped. A missing estimate
    // therefore neither fails the call nor changes c.error; the envelope is just all zeros.
    extentQuery(c, ignored,
                "SELECT ST_XMin(e), ST_YMin(e), ST_XMax(e), ST_YMax(e)"
                " FROM (SELECT ST_EstimatedExtent($1, $2, $3) AS e) x",
                {Param{info.schema}, Param{info.name}, Param{geometry->name}}, made.envelope);
    *layer = std::move(made);
    return KV_SUCCESS;
}

int32_t KV_layerinfo_get_spatial_column(KV_LAYERINFO layer, char table[KV_QUALIFIED_TABLE_NAME_LEN],
                                        char column[KV_MAX_NAME_LEN]) {
    if (layer == nullptr || table == nullptr || column == nullptr) {
        return KV_INVALID_POINTER;
    }
    // The && stops at a cut table name and leaves column unwritten; a cut in either name answers
    // KV_TRUNCATED.
    const bool whole = copyText(table, KV_QUALIFIED_TABLE_NAME_LEN, layer->table) &&
                       copyText(column, KV_MAX_NAME_LEN, layer->column);
    return whole ? KV_SUCCESS : KV_TRUNCATED;
}

int32_t KV_layerinfo_get_shape_types(KV_LAYERINFO layer, int32_t* shapeTypes) {
    if (layer == nullptr || shapeTypes == nullptr) {
        return KV_INVALID_POINTER;
    }
    *shapeTypes = layer->shapeTypes;
    return KV_SUCCESS;
}

int KV_layerinfo_has_anno(KV_LAYERINFO layer) {
    // Each of these three tests answers 0 for a null layer.
    return layer != nullptr && layer->annotated;
}
int KV_layerinfo_is_3D(KV_LAYERINFO layer) {
    return layer != nullptr && layer->hasZ;
}
int KV_layerinfo_is_measured(KV_LAYERINFO layer) {
    return layer != nullptr && layer->hasM;
}

int32_t KV_layerinfo_get_coordref(KV_LAYERINFO layer, KV_COORDREF coordref) {
    if (layer == nullptr || coordref == nullptr) {
        return KV_INVALID_POINTER;
    }
    *coordref = layer->coordref;
    return KV_SUCCESS;
}

int32_t KV_layerinfo_get_envelope(KV_LAYERINFO layer, KV_ENVELOPE* envelope) {
    if (layer == nullptr || envelope == nullptr) {
        return KV_INVALID_POINTER;
    }
    *envelope = layer->envelope;
    return KV_SUCCESS;
}

int32_t KV_layer_calculate_extent(KV_CONNECTION connection, const char* table, const char* column,
                                  KV_ENVELOPE* envelope) {
    if (connection == nullptr || table == nullptr || column == nullptr || envelope == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_Connection& c = *connection;
    TableInfo info;
    const GeometryColumn* geometry = nullptr;
    int32_t rc = resolveLayer(c, table, column, info, geometry);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // Unlike the estimate in KV_layer_get_info, ST_Extent reads every row for an exact box. The
    // result goes only to envelope, not to any layer info, and a column with no geometries gives
    // all zeros.
    return extentQuery(c, c.error,
                       "SELECT ST_XMin(e), ST_YMin(e), ST_XMax(e), ST_YMax(e) FROM (SELECT "
                       "ST_Extent(" +
                           quoteIdentifier(c.pg, geometry->name) + ") AS e FROM " +
                           info.quoted(c.pg) + ") x",
                       {}, *envelope);
}

}  // extern "C"
