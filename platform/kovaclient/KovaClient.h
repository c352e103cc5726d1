// The spatial server's client library: the KV_ calls, over PostgreSQL + PostGIS.
//
// One source builds two releases: KOVACLIENT_RELEASE is 80 (release 8) or 30
// (release 3.0.2). Release 8 adds the row-id kind of column descriptions, the
// registration calls and the last inserted row id, and carries longer database
// messages in the error record. README.md beside this file tells how each call maps
// to the server.
//
// Every call returns KV_SUCCESS (0), a negative error or a positive warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#ifndef KOVACLIENT_RELEASE
#error "KOVACLIENT_RELEASE must be 80 or 30"
#endif

extern "C" {

// ---- result codes --------------------------------------------------------------------
enum {
    KV_SUCCESS = 0,
    KV_FAILURE = -1,              // a database error with no more precise code
    KV_INVALID_POINTER = -2,      // a required argument is null
    KV_NO_MEMORY = -3,            // a size beyond what the library accepts
    KV_FINISHED = -4,             // no more rows
    KV_NO_ACCESS = -5,            // the role lacks a privilege (42501)
    KV_INVALID_ARGUMENT = -6,     // a malformed name, count or value
    KV_INVALID_WHERE = -7,        // a where clause that would reach outside itself
    KV_LOGIN_REFUSED = -9,        // the server refused the user or password (class 28)
    KV_SERVER_UNREACHABLE = -10,  // nothing answers at host and instance
    KV_DATABASE_UNKNOWN = -11,    // the database does not exist (3D000)
    KV_CONNECTION_LOST = -12,     // the session ended under us (class 08, 57P01-57P03)
    KV_TABLE_NOT_FOUND = -20,     // (42P01)
    KV_LAYER_NOT_FOUND = -21,     // the table has no such geometry column
    KV_STREAM_STATE = -22,        // the call does not fit what the stream is doing
    KV_COLUMN_NOT_FOUND = -23,    // (42703)
    KV_COLUMN_TYPE = -24,         // a value asked for as a type its column cannot give
    KV_NO_ROW_ID = -25,           // the table has no integer key
    KV_SQL_ERROR = -26,           // the statement was refused (class 42 otherwise)
    KV_DATA_ERROR = -27,          // a value the server cannot take (class 22)
    KV_CONSTRAINT = -28,          // a constraint was violated (class 23)
    KV_TRANSACTION_STATE = -29,   // (classes 25 and 40)
    KV_INVALID_SHAPE = -30,       // malformed shape bytes or shape arguments
    KV_TOO_MANY_POINTS = -31,     // a generated shape would pass the point limit
    KV_NOT_SIMPLE = -32,          // a simple line that crosses itself
    KV_ROW_NOT_FOUND = -33,       // no row has that row id
    KV_RESOURCES = -34,           // the server ran out of something (classes 53, 54)
    KV_CANCELED = -35,            // (57014)
    KV_INVALID_SEARCH_METHOD = -36,
    KV_NOT_REGISTERED = -37,  // the table has no registration entry
    KV_NO_ANNOTATION = -38,   // the shape carries no annotation
    KV_NULL_VALUE = -1004,    // the column is null in this row

    KV_TRUNCATED = 1,  // warning: text cut to the caller's buffer
};

// ---- sizes ---------------------------------------------------------------------------
enum {
    KV_MAX_NAME_LEN = 64,               // one identifier, with its terminator
    KV_QUALIFIED_TABLE_NAME_LEN = 160,  // schema.table, with its terminator
    KV_ERROR_MESSAGE_LEN = 512,
#if KOVACLIENT_RELEASE >= 80
    KV_ERROR_SQL_MESSAGE_LEN = 4096,
#else
    KV_ERROR_SQL_MESSAGE_LEN = 512,
#endif
    KV_RELEASE_DESCRIPTION_LEN = 96,
    KV_MAX_QUERY_COLUMNS = 1600,  // PostgreSQL's own column limit
    KV_MAX_SHAPE_POINTS = 50000000,
};

// ---- opaque objects ------------------------------------------------------------------
typedef struct KV_Connection* KV_CONNECTION;
typedef struct KV_Stream* KV_STREAM;
typedef struct KV_Shape* KV_SHAPE;
typedef struct KV_LayerInfo* KV_LAYERINFO;
typedef struct KV_CoordRef* KV_COORDREF;
typedef struct KV_Anno* KV_ANNO;
#if KOVACLIENT_RELEASE >= 80
typedef struct KV_RegInfo* KV_REGINFO;
#endif

// ---- records -------------------------------------------------------------------------
typedef struct {
    int32_t code;                        // the library's code (above)
    int32_t ext_code;                    // the database's own code: PostgreSQL's packed SQLSTATE
    char sqlstate[6];                    // the five-character SQLSTATE, empty when there is none
    char message[KV_ERROR_MESSAGE_LEN];  // the library's message
    char sql_message[KV_ERROR_SQL_MESSAGE_LEN];  // the database's message
} KV_ERROR;

typedef struct {
    int32_t major;
    int32_t minor;
    int32_t bug;
    int32_t server_version;  // PostgreSQL's number, e.g. 150007
    char description[KV_RELEASE_DESCRIPTION_LEN];
} KV_RELEASE;

enum { KV_DBMS_POSTGRESQL = 9 };
typedef struct {
    int32_t database_kind;  // KV_DBMS_POSTGRESQL
    int32_t accepting;      // 1 when the server accepts sessions now
} KV_INSTANCE_CONFIG;

typedef struct {
    double x, y;
} KV_POINT;

typedef struct {
    double minx, miny, maxx, maxy;
} KV_ENVELOPE;

// Server column types of column descriptions.
enum {
    KV_OTHER_TYPE = 0,
    KV_SMALLINT_TYPE = 1,
    KV_INTEGER_TYPE = 2,
    KV_FLOAT_TYPE = 3,
    KV_DOUBLE_TYPE = 4,
    KV_STRING_TYPE = 5,
    KV_BLOB_TYPE = 6,
    KV_DATE_TYPE = 7,
    KV_SHAPE_TYPE = 8,
};

#if KOVACLIENT_RELEASE >= 80
// Row-id kinds of a column description.
enum { KV_ROWID_NONE = 0, KV_ROWID_BY_SERVER = 1, KV_ROWID_BY_USER = 2 };
#endif

typedef struct {
    char column_name[KV_MAX_NAME_LEN];
    int32_t sde_type;  // KV_*_TYPE
    int32_t size;      // characters for strings, digits or bytes otherwise
    int16_t decimal_digits;
    int16_t nulls_allowed;
#if KOVACLIENT_RELEASE >= 80
    int16_t row_id_type;  // KV_ROWID_*
#endif
} KV_COLUMN_DEF;

// Shape-type bits of a layer.
enum {
    KV_NIL_TYPE_MASK = 1,
    KV_POINT_TYPE_MASK = 2,
    KV_LINE_TYPE_MASK = 4,
    KV_SIMPLE_LINE_TYPE_MASK = 8,
    KV_AREA_TYPE_MASK = 16,
    KV_MULTIPART_TYPE_MASK = 262144,
};

// Entity types of a shape (as the where clause sees them through <column>.ENTITY).
enum {
    KV_NIL_ENTITY = 0,
    KV_POINT_ENTITY = 1,
    KV_LINE_ENTITY = 2,
    KV_SIMPLE_LINE_ENTITY = 4,
    KV_AREA_ENTITY = 8,
    KV_MULTIPART_ENTITY = 256,
};

// The tables of a query and its where clause. KV_sql_construct_alloc makes the table
// buffers; where points to the caller's text, which only has to live until the call
// that uses the construct returns.
typedef struct {
    int32_t num_tables;
    char** tables;
    const char* where;
} KV_SQL_CONSTRUCT;

// Search methods of spatial constraints.
enum {
    KV_SM_ENVELOPE = 0,
    KV_SM_ENVELOPE_INDEX = 1,
    KV_SM_COMMON_POINT = 2,
    KV_SM_LINE_CROSS = 3,
    KV_SM_COMMON_LINE = 4,
    KV_SM_POINT_OR_CROSS = 5,
    KV_SM_EDGE_OR_AREA = 6,
    KV_SM_AREA_INTERSECT = 7,
    KV_SM_AREA_NO_EDGE = 8,
    KV_SM_CONTAINED_BY = 9,
    KV_SM_CONTAINING = 10,
    KV_SM_CONTAINED_BY_NO_EDGE = 11,
    KV_SM_CONTAINING_NO_EDGE = 12,
    KV_SM_POINT_IN_POLYGON = 13,
    KV_SM_CENTROID_IN_POLYGON = 14,
    KV_SM_IDENTICAL = 15,
};

enum { KV_SPATIAL_FIRST = 1, KV_ATTRIBUTE_FIRST = 2 };

typedef struct {
    char table[KV_QUALIFIED_TABLE_NAME_LEN];
    char column[KV_MAX_NAME_LEN];
    KV_SHAPE shape;  // copied when the constraint is set
    int32_t method;  // KV_SM_*
    int32_t truth;   // 1: rows in that relation to the shape; 0: rows not in it
} KV_FILTER;

// Statistics requests and figures.
enum {
    KV_STATS_MIN = 1,
    KV_STATS_AVERAGE = 2,
    KV_STATS_MAX = 4,
    KV_STATS_STD_DEV = 8,
    KV_STATS_COUNT = 16,
    KV_STATS_DISTINCT = 32,
};
typedef struct {
    int32_t mask;   // the figures computed
    int32_t count;  // values that are not null
    double min, max, average, std_dev;
    int32_t num_distinct;  // distinct values, at most the requested limit + 1
} KV_STATS;

// Value kinds of KV_stream_bind_input_column.
enum { KV_BIND_INT16 = 1, KV_BIND_INT32 = 2, KV_BIND_DOUBLE = 3 };
// Indicators of bound input values.
enum { KV_IS_NULL = 1, KV_HAS_VALUE = 2 };

// Permission bits.
enum {
    KV_SELECT_PRIVILEGE = 1,
    KV_INSERT_PRIVILEGE = 4,
    KV_UPDATE_PRIVILEGE = 8,
    KV_DELETE_PRIVILEGE = 16,
};

// ---- connections ---------------------------------------------------------------------
int32_t KV_connection_create(const char* host, const char* instance, const char* database,
                             const char* user, const char* password, KV_ERROR* error,
                             KV_CONNECTION* connection);
void KV_connection_free(KV_CONNECTION connection);
int32_t KV_connection_get_ext_error(KV_CONNECTION connection, KV_ERROR* error);
int32_t KV_connection_get_release(KV_CONNECTION connection, KV_RELEASE* release);
int32_t KV_connection_start_transaction(KV_CONNECTION connection);
int32_t KV_connection_commit_transaction(KV_CONNECTION connection);
int32_t KV_connection_rollback_transaction(KV_CONNECTION connection);
int32_t KV_instance_configuration(const char* host, const char* instance,
                                  KV_INSTANCE_CONFIG* config);

// ---- coordinate references -----------------------------------------------------------
int32_t KV_coordref_create(KV_COORDREF* coordref);
void KV_coordref_free(KV_COORDREF coordref);
// Well-known text of the reference; KV_TRUNCATED when it did not fit in size bytes.
int32_t KV_coordref_get_description(KV_COORDREF coordref, char* text, size_t size);
int32_t KV_coordref_get_srid(KV_COORDREF coordref, int32_t* srid);

// ---- layers --------------------------------------------------------------------------
int32_t KV_layerinfo_create(KV_COORDREF coordref, KV_LAYERINFO* layer);
void KV_layerinfo_free(KV_LAYERINFO layer);
int32_t KV_layer_get_info(KV_CONNECTION connection, const char* table, const char* column,
                          KV_LAYERINFO layer);
int32_t KV_layer_get_info_list(KV_CONNECTION connection, KV_LAYERINFO** layers, int32_t* count);
void KV_layer_free_info_list(int32_t count, KV_LAYERINFO* layers);
int32_t KV_layerinfo_get_spatial_column(KV_LAYERINFO layer, char table[KV_QUALIFIED_TABLE_NAME_LEN],
                                        char column[KV_MAX_NAME_LEN]);
int32_t KV_layerinfo_get_shape_types(KV_LAYERINFO layer, int32_t* shape_types);
int KV_layerinfo_has_anno(KV_LAYERINFO layer);
int KV_layerinfo_is_3D(KV_LAYERINFO layer);
int KV_layerinfo_is_measured(KV_LAYERINFO layer);
int32_t KV_layerinfo_get_coordref(KV_LAYERINFO layer, KV_COORDREF coordref);
int32_t KV_layerinfo_get_envelope(KV_LAYERINFO layer, KV_ENVELOPE* envelope);
int32_t KV_layer_calculate_extent(KV_CONNECTION connection, const char* table, const char* column,
                                  KV_ENVELOPE* envelope);

// ---- tables --------------------------------------------------------------------------
int32_t KV_table_get_permissions(KV_CONNECTION connection, const char* table, int32_t* permissions);
int32_t KV_table_describe(KV_CONNECTION connection, const char* table, int16_t* num_columns,
                          KV_COLUMN_DEF** columns);
void KV_table_free_descriptions(KV_COLUMN_DEF* columns);
int32_t KV_table_calculate_stats(KV_CONNECTION connection, const char* column, int32_t mask,
                                 const KV_SQL_CONSTRUCT* construct, int32_t max_distinct,
                                 KV_STATS** stats);
void KV_table_free_stats(KV_STATS* stats);
int32_t KV_sql_construct_alloc(int32_t num_tables, KV_SQL_CONSTRUCT** construct);
void KV_sql_construct_free(KV_SQL_CONSTRUCT* construct);

#if KOVACLIENT_RELEASE >= 80
int32_t KV_reginfo_create(KV_REGINFO* reginfo);
void KV_reginfo_free(KV_REGINFO reginfo);
int32_t KV_registration_get_info(KV_CONNECTION connection, const char* table, KV_REGINFO reginfo);
int KV_reginfo_is_multiversion(KV_REGINFO reginfo);
#endif

// ---- streams -------------------------------------------------------------------------
int32_t KV_stream_create(KV_CONNECTION connection, KV_STREAM* stream);
// Ends what the stream runs; reset also forgets its statement, else KV_stream_execute
// can run the statement again.
int32_t KV_stream_close(KV_STREAM stream, int reset);
void KV_stream_free(KV_STREAM stream);
int32_t KV_stream_get_ext_error(KV_STREAM stream, KV_ERROR* error);

int32_t KV_stream_query(KV_STREAM stream, int16_t num_columns, const char* const* columns,
                        const KV_SQL_CONSTRUCT* construct);
int32_t KV_stream_set_spatial_constraints(KV_STREAM stream, int32_t search_order,
                                          int all_must_match, int16_t num_filters,
                                          const KV_FILTER* filters);
int32_t KV_stream_bind_output_column(KV_STREAM stream, int16_t column, KV_SHAPE shape);
int32_t KV_stream_execute(KV_STREAM stream);
int32_t KV_stream_fetch(KV_STREAM stream);

int32_t KV_stream_get_string(KV_STREAM stream, int16_t column, char* text, size_t size);
int32_t KV_stream_get_smallint(KV_STREAM stream, int16_t column, int16_t* value);
int32_t KV_stream_get_integer(KV_STREAM stream, int16_t column, int32_t* value);
int32_t KV_stream_get_float(KV_STREAM stream, int16_t column, float* value);
int32_t KV_stream_get_double(KV_STREAM stream, int16_t column, double* value);
int32_t KV_stream_get_date(KV_STREAM stream, int16_t column, struct tm* value);
int32_t KV_stream_get_shape(KV_STREAM stream, int16_t column, KV_SHAPE shape);

// Editing: each statement is defined, given its values and run by KV_stream_execute.
int32_t KV_stream_insert_table(KV_STREAM stream, const char* table, int16_t num_columns,
                               const char* const* columns);
int32_t KV_stream_set_row(KV_STREAM stream, const char* table, int32_t row_id, int16_t num_columns,
                          const char* const* columns);
int32_t KV_stream_set_string(KV_STREAM stream, int16_t column, const char* text);
int32_t KV_stream_set_date(KV_STREAM stream, int16_t column, const struct tm* value);
int32_t KV_stream_set_shape(KV_STREAM stream, int16_t column, KV_SHAPE shape);
// The value is read from the buffer when the statement runs.
int32_t KV_stream_bind_input_column(KV_STREAM stream, int16_t column, int32_t kind,
                                    const void* value, const int16_t* indicator);
#if KOVACLIENT_RELEASE >= 80
int32_t KV_stream_last_inserted_row_id(KV_STREAM stream, int32_t* row_id);
#endif
// Runs at once; the row's columns are then read with KV_stream_get_*.
int32_t KV_stream_fetch_row(KV_STREAM stream, const char* table, int32_t row_id,
                            int16_t num_columns, const char* const* columns);
// Runs at once.
int32_t KV_stream_delete_row(KV_STREAM stream, const char* table, int32_t row_id);
// A statement of the caller's own, run as it stands by KV_stream_execute.
int32_t KV_stream_prepare_sql(KV_STREAM stream, const char* sql);

// ---- shapes --------------------------------------------------------------------------
int32_t KV_shape_create(KV_COORDREF coordref, KV_SHAPE* shape);
void KV_shape_free(KV_SHAPE shape);
int32_t KV_shape_duplicate(KV_SHAPE source, KV_SHAPE target);
int32_t KV_shape_set_coordref(KV_SHAPE shape, KV_COORDREF coordref);
int32_t KV_shape_make_nil(KV_SHAPE shape);
int KV_shape_is_nil(KV_SHAPE shape);
int KV_shape_is_point(KV_SHAPE shape);
int KV_shape_is_line(KV_SHAPE shape);
int KV_shape_is_simple_line(KV_SHAPE shape);
int KV_shape_is_polygon(KV_SHAPE shape);
int KV_shape_is_multipart(KV_SHAPE shape);
int KV_shape_is_3D(KV_SHAPE shape);
int KV_shape_is_measured(KV_SHAPE shape);
int32_t KV_shape_get_entity(KV_SHAPE shape, int32_t* entity);
// Parts are points, lines or polygons; subparts are a part's rings (one for points
// and lines).
int32_t KV_shape_get_num_parts(KV_SHAPE shape, int32_t* num_parts, int32_t* num_subparts);
int32_t KV_shape_get_num_points(KV_SHAPE shape, int32_t* num_points);
// Any output may be null; part_offsets index subparts, subpart_offsets index points.
int32_t KV_shape_get_all_points(KV_SHAPE shape, int32_t* part_offsets, int32_t* subpart_offsets,
                                KV_POINT* points, double* z, double* measures);
int32_t KV_shape_get_extent(KV_SHAPE shape, KV_ENVELOPE* envelope);

// z and measures may be null. One point makes a point, more a multipoint.
int32_t KV_shape_generate_point(int32_t num_points, const KV_POINT* points, const double* z,
                                const double* measures, KV_SHAPE shape);
// Each part is a line of at least two points; part_offsets[i] is its first point.
int32_t KV_shape_generate_line(int32_t num_points, int32_t num_parts, const int32_t* part_offsets,
                               const KV_POINT* points, const double* z, const double* measures,
                               KV_SHAPE shape);
int32_t KV_shape_generate_simple_line(int32_t num_points, int32_t num_parts,
                                      const int32_t* part_offsets, const KV_POINT* points,
                                      const double* z, const double* measures, KV_SHAPE shape);
// Each part is a ring; rings inside an earlier ring become its holes.
int32_t KV_shape_generate_polygon(int32_t num_points, int32_t num_parts,
                                  const int32_t* part_offsets, const KV_POINT* points,
                                  const double* z, const double* measures, KV_SHAPE shape);
int32_t KV_shape_generate_rectangle(const KV_ENVELOPE* envelope, KV_SHAPE shape);
int32_t KV_shape_generate_buffer(KV_SHAPE source, double distance, int32_t max_points,
                                 KV_SHAPE buffer);

// ---- annotation ----------------------------------------------------------------------
int32_t KV_anno_create(KV_ANNO* anno);
void KV_anno_free(KV_ANNO anno);
int32_t KV_shape_get_anno(KV_SHAPE shape, KV_ANNO anno);
int32_t KV_anno_get_level(KV_ANNO anno, int32_t* level);
int32_t KV_anno_get_symbol(KV_ANNO anno, int32_t* symbol);
int32_t KV_anno_get_text_size(KV_ANNO anno, double* height, double* gap_ratio);
int32_t KV_anno_get_offset(KV_ANNO anno, double* x_offset, double* y_offset);
int32_t KV_anno_get_text(KV_ANNO anno, char* text, size_t size);
int32_t KV_anno_get_placement(KV_ANNO anno, KV_SHAPE placement);

}  // extern "C"
