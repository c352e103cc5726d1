// Layers from geometry columns, column descriptions, permissions, coordinate
// references, extents, registration and annotation.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/kovaclient/tests/ClientFixture.h"

namespace kovatest {
namespace {

// Before each test, builds four layers: kv_mixed with a point, a polygon and a null; an empty
// kv_multipoints; kv_owner.roads in its own schema; and kv_annotated with one point and one
// annotation row.
class LayerTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // DROP SCHEMA CASCADE takes kv_owner.roads with it. The annotation table is created only
        // if missing, so old rows are deleted before the one for row_id 1, the id of the single
        // kv_annotated point.
        TestServer::sql(
            "DROP TABLE IF EXISTS kv_mixed, kv_multipoints, kv_annotated;"
            "DROP SCHEMA IF EXISTS kv_owner CASCADE;"
            "CREATE TABLE kv_mixed (id serial PRIMARY KEY, geom geometry(Geometry, 5070));"
            "INSERT INTO kv_mixed (geom) VALUES ('SRID=5070;POINT(1 1)'),"
            " ('SRID=5070;POLYGON((0 0,0 4,4 4,4 0,0 0))'), (NULL);"
            "CREATE TABLE kv_multipoints (id serial PRIMARY KEY, geom geometry(MultiPoint, 4326));"
            "CREATE SCHEMA kv_owner;"
            "CREATE TABLE kv_owner.roads (id integer PRIMARY KEY, shape geometry(LineString, 5070),"
            " blob bytea, opened date, lanes smallint, width real, label char(6), note text);"
            "CREATE TABLE kv_annotated (id serial PRIMARY KEY, geom geometry(Point, 5070));"
            "CREATE TABLE IF NOT EXISTS public.kova_annotation (table_schema name,"
            " table_name name, column_name name, row_id bigint, level int, symbol int,"
            " text_height float8, gap_ratio float8, x_offset float8, y_offset float8, text text,"
            " placement geometry, PRIMARY KEY (table_schema, table_name, column_name, row_id));"
            "DELETE FROM public.kova_annotation;"
            "INSERT INTO kv_annotated (geom) VALUES ('SRID=5070;POINT(5 5)');"
            "INSERT INTO public.kova_annotation VALUES ('public', 'kv_annotated', 'geom', 1, 3, 7,"
            " 2.5, 0.25, 1, -1, 'Comstock', 'SRID=5070;LINESTRING(0 0,10 0)');");
    }

    // Holds what the listing reports for one layer: its shape-type mask and whether it has
    // annotation.
    struct Listed {
        int32_t bits = 0;
        bool annotated = false;
    };

    // Keys are the listed table name and column joined by a dot. The expectations below use bare
    // names for public tables and schema-qualified names for others, such as kv_owner.roads.shape.
    std::map<std::string, Listed> listLayers() {
        KV_LAYERINFO* list = nullptr;
        int32_t count = 0;
        EXPECT_EQ(KV_layer_get_info_list(connection, &list, &count), KV_SUCCESS);
        std::map<std::string, Listed> layers;
        for (int32_t i = 0; i < count; ++i) {
            char table[KV_QUALIFIED_TABLE_NAME_LEN], column[KV_MAX_NAME_LEN];
            EXPECT_EQ(KV_layerinfo_get_spatial_column(list[i], table, column), KV_SUCCESS);
            Listed& listed = layers[std::string(table) + "." + column];
            EXPECT_EQ(KV_layerinfo_get_shape_types(list[i], &listed.bits), KV_SUCCESS);
            listed.annotated = KV_layerinfo_has_anno(list[i]) != 0;
        }
        // The list is released with the count it came with.
        KV_layer_free_info_list(count, list);
        return layers;
    }
};

TEST_F(LayerTest, ListingGivesShapeTypesAnnotationAndQualifiedNames) {
    const bool realData = TestServer::realData();
    auto layers = listLayers();
    struct Expected {
        const char* name;
        int32_t bits;
        bool annotated;
    };
    // kv_mixed's mask covers point, area and nil, which match its point, polygon and null rows.
    // The empty kv_multipoints still has point plus multipart from its MultiPoint column type.
    const Expected expected[] = {
        {"kv_mixed.geom", KV_POINT_TYPE_MASK | KV_AREA_TYPE_MASK | KV_NIL_TYPE_MASK, false},
        {"kv_multipoints.geom", KV_POINT_TYPE_MASK | KV_MULTIPART_TYPE_MASK, false},
        {"kv_owner.roads.shape", KV_LINE_TYPE_MASK | KV_SIMPLE_LINE_TYPE_MASK, false},
        {"kv_annotated.geom", KV_POINT_TYPE_MASK, true},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        // Stops at the first missing layer. Otherwise operator[] below would add an empty entry
        // and compare against its zero mask.
        ASSERT_TRUE(layers.count(e.name));
        EXPECT_EQ(layers[e.name].bits, e.bits);
        EXPECT_EQ(layers[e.name].annotated, e.annotated);
    }
    // The real-data layers are checked only when TestServer reports that data as loaded.
    if (realData) {
        EXPECT_EQ(layers["deposits.geom"].bits, KV_POINT_TYPE_MASK);
        EXPECT_EQ(layers["states.geom"].bits, KV_AREA_TYPE_MASK | KV_MULTIPART_TYPE_MASK);
    }
}

TEST_F(LayerTest, LayerInfoOfAnOwnerQualifiedTable) {
    KV_LAYERINFO layer = nullptr;
    KV_layerinfo_create(nullptr, &layer);
    // The table is qualified as schema.table, and the column is shape, not geom.
    ASSERT_EQ(KV_layer_get_info(connection, "kv_owner.roads", "shape", layer), KV_SUCCESS);
    KV_COORDREF coordref = nullptr;
    KV_coordref_create(&coordref);
    ASSERT_EQ(KV_layerinfo_get_coordref(layer, coordref), KV_SUCCESS);
    char wkt[2048];
    EXPECT_EQ(KV_coordref_get_description(coordref, wkt, sizeof wkt), KV_SUCCESS);
    // rfind with position 0 only matches at the start, so this checks a prefix. SRID 5070 is the
    // NAD83 Conus Albers projection.
    EXPECT_EQ(std::string(wkt).rfind("PROJCS[\"NAD83 / Conus Albers\"", 0), 0u) << wkt;
    char small[8];
    // Eight bytes hold seven characters plus the terminator. The description is cut to "PROJCS["
    // and the call reports KV_TRUNCATED.
    EXPECT_EQ(KV_coordref_get_description(coordref, small, sizeof small), KV_TRUNCATED);
    EXPECT_STREQ(small, "PROJCS[");

    // No such column, no such table, a name with too many dots.
    EXPECT_EQ(KV_layer_get_info(connection, "kv_owner.roads", "geom", layer), KV_LAYER_NOT_FOUND);
    // A bare roads is not found, since the table exists only in schema kv_owner.
    EXPECT_EQ(KV_layer_get_info(connection, "roads", "shape", layer), KV_TABLE_NOT_FOUND);
    // A three-part name is refused as an invalid argument rather than looked up.
    EXPECT_EQ(KV_layer_get_info(connection, "db.kv_owner.roads", "shape", layer),
              KV_INVALID_ARGUMENT);
    KV_coordref_free(coordref);
    KV_layerinfo_free(layer);
}

TEST_F(LayerTest, DescriptionPutsTheKeyFirstAndTypesEveryColumn) {
    int16_t count = 0;
    KV_COLUMN_DEF* columns = nullptr;
    ASSERT_EQ(KV_table_describe(connection, "kv_owner.roads", &count, &columns), KV_SUCCESS);
    struct Expected {
        const char* name;
        int32_t type;
        int32_t size;
    };
    // Sizes come from the column types: integer 10 digits, smallint 5, real 7, date 8, char(6)
    // gives 6, and text is reported as 4000. The shape and blob columns report 0.
    const Expected expected[] = {
        {"id", KV_INTEGER_TYPE, 10},  {"shape", KV_SHAPE_TYPE, 0},    {"blob", KV_BLOB_TYPE, 0},
        {"opened", KV_DATE_TYPE, 8},  {"lanes", KV_SMALLINT_TYPE, 5}, {"width", KV_FLOAT_TYPE, 7},
        {"label", KV_STRING_TYPE, 6}, {"note", KV_STRING_TYPE, 4000},
    };
    // The 8 columns come in declared order, and the key id is already the first column.
    ASSERT_EQ(count, 8);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(columns[i].column_name, expected[i].name);
        EXPECT_EQ(columns[i].sde_type, expected[i].type);
        EXPECT_EQ(columns[i].size, expected[i].size);
#if KOVACLIENT_RELEASE >= 80
        // The key has no default here: the user maintains it.
        EXPECT_EQ(columns[i].row_id_type, i == 0 ? KV_ROWID_BY_USER : KV_ROWID_NONE);
#endif
    }
    KV_table_free_descriptions(columns);

    if (TestServer::realData()) {
        ASSERT_EQ(KV_table_describe(connection, "deposits", &count, &columns), KV_SUCCESS);
        EXPECT_STREQ(columns[0].column_name, "ogc_fid");
#if KOVACLIENT_RELEASE >= 80
        // The real table's ogc_fid key is expected to be maintained by the server.
        EXPECT_EQ(columns[0].row_id_type, KV_ROWID_BY_SERVER);
#endif
        bool sawConfidence = false;
        for (int i = 0; i < count; ++i) {
            if (std::string(columns[i].column_name) == "dt_conf") {
                sawConfidence = true;
                // numeric(6,3) is described as a double with 3 decimal digits.
                EXPECT_EQ(columns[i].sde_type, KV_DOUBLE_TYPE);  // numeric(6,3)
                EXPECT_EQ(columns[i].decimal_digits, 3);
            }
        }
        EXPECT_TRUE(sawConfidence);
        KV_table_free_descriptions(columns);
    }
}

TEST_F(LayerTest, PermissionsFollowTheRolesPrivileges) {
    // The DO block creates the role only when it is missing, so a rerun does not fail on the
    // existing role.
    TestServer::sql(
        "DO $$BEGIN CREATE ROLE kv_viewer LOGIN PASSWORD 'pw';"
        " EXCEPTION WHEN duplicate_object THEN NULL; END$$;"
        "GRANT USAGE ON SCHEMA kv_owner TO kv_viewer;"
        "GRANT SELECT ON kv_owner.roads TO kv_viewer;"
        "GRANT SELECT, INSERT, UPDATE ON kv_mixed TO kv_viewer;");
    KV_ERROR error{};
    KV_CONNECTION viewer = nullptr;
    ASSERT_EQ(KV_connection_create(TestServer::socketDir().c_str(), TestServer::port().c_str(),
                                   "postgres", "kv_viewer", "pw", &error, &viewer),
              KV_SUCCESS);
    const struct {
        KV_CONNECTION connection;
        const char* table;
        int32_t bits;
    } cases[] = {
        {viewer, "kv_owner.roads", KV_SELECT_PRIVILEGE},
        {viewer, "kv_mixed", KV_SELECT_PRIVILEGE | KV_INSERT_PRIVILEGE | KV_UPDATE_PRIVILEGE},
        {viewer, "kv_multipoints", 0},
        {connection, "kv_mixed",
         KV_SELECT_PRIVILEGE | KV_INSERT_PRIVILEGE | KV_UPDATE_PRIVILEGE | KV_DELETE_PRIVILEGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Starts at -1 so that a call leaving the value untouched cannot match 0.
        int32_t bits = -1;
        EXPECT_EQ(KV_table_get_permissions(c.connection, c.table, &bits), KV_SUCCESS);
        EXPECT_EQ(bits, c.bits);
    }

    // Reading without the privilege is refused with the server's code.
    KV_STREAM stream = nullptr;
    KV_stream_create(viewer, &stream);
    Construct construct({"kv_multipoints"});
    const char* columns[] = {"id"};
    // The query is accepted, and the refusal comes at execute. SQLSTATE 42501 is PostgreSQL's
    // insufficient_privilege.
    ASSERT_EQ(KV_stream_query(stream, 1, columns, construct.get()), KV_SUCCESS);
    EXPECT_EQ(KV_stream_execute(stream), KV_NO_ACCESS);
    KV_stream_get_ext_error(stream, &error);
    EXPECT_STREQ(error.sqlstate, "42501");
    EXPECT_NE(error.ext_code, 0);
    KV_stream_free(stream);
    KV_connection_free(viewer);
}

TEST_F(LayerTest, ExtentsOfTheRealDeposits) {
    if (!TestServer::realData()) {
        GTEST_SKIP() << "the deposits shapefile of TRACTVIEW_TESTDATA is absent";
    }
    // The shapefile's own extent, as ogrinfo reports it.
    KV_ENVELOPE e{};
    // The exact extent must match the shapefile's to within 1e-5.
    ASSERT_EQ(KV_layer_calculate_extent(connection, "deposits", "geom", &e), KV_SUCCESS);
    EXPECT_NEAR(e.minx, -2321233.906235, 1e-5);
    EXPECT_NEAR(e.miny, 512099.041577, 1e-5);
    EXPECT_NEAR(e.maxx, 2248357.327745, 1e-5);
    EXPECT_NEAR(e.maxy, 3147098.818077, 1e-5);

    // The planner's estimate is coarser but covers the same ground.
    TestServer::sql("ANALYZE deposits");
    KV_LAYERINFO layer = nullptr;
    KV_layerinfo_create(nullptr, &layer);
    ASSERT_EQ(KV_layer_get_info(connection, "deposits", "geom", layer), KV_SUCCESS);
    KV_ENVELOPE estimate{};
    KV_layerinfo_get_envelope(layer, &estimate);
    EXPECT_NEAR(estimate.minx, e.minx, 10);
    EXPECT_NEAR(estimate.maxy, e.maxy, 10);
    KV_layerinfo_free(layer);
}

TEST_F(LayerTest, AnnotationTravelsWithTheShape) {
    Construct construct({"kv_annotated"});
    // The stream returns the point together with its row id, and the annotation keyed to that row
    // comes back attached to the shape.
    KV_STREAM stream = query({"KV_ROW_ID", "geom"}, construct);
    ASSERT_NE(stream, nullptr) << lastMessage;
    KV_SHAPE shape = nullptr;
    KV_shape_create(nullptr, &shape);
    ASSERT_EQ(KV_stream_fetch(stream), KV_SUCCESS);
    ASSERT_EQ(KV_stream_get_shape(stream, 2, shape), KV_SUCCESS);
    KV_ANNO anno = nullptr;
    KV_anno_create(&anno);
    ASSERT_EQ(KV_shape_get_anno(shape, anno), KV_SUCCESS);
    int32_t level = 0, symbol = 0;
    double height = 0, gap = 0, x = 0, y = 0;
    // Four bytes hold 3 characters plus the terminator, so Comstock comes back as "Com" with
    // KV_TRUNCATED.
    char text[4];
    KV_anno_get_level(anno, &level);
    KV_anno_get_symbol(anno, &symbol);
    // These are the stored text_height and gap_ratio, 2.5 and 0.25. The offsets below are x_offset
    // 1 and y_offset -1.
    KV_anno_get_text_size(anno, &height, &gap);
    KV_anno_get_offset(anno, &x, &y);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(symbol, 7);
    EXPECT_DOUBLE_EQ(height, 2.5);
    EXPECT_DOUBLE_EQ(gap, 0.25);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, -1);
    EXPECT_EQ(KV_anno_get_text(anno, text, sizeof text), KV_TRUNCATED);
    EXPECT_STREQ(text, "Com");
    KV_SHAPE placement = nullptr;
    KV_shape_create(nullptr, &placement);
    KV_anno_get_placement(anno, placement);
    // The placement is the stored LINESTRING.
    EXPECT_TRUE(KV_shape_is_line(placement));
    // kv_annotated has a single row.
    EXPECT_EQ(KV_stream_fetch(stream), KV_FINISHED);
    KV_shape_free(placement);
    KV_anno_free(anno);
    KV_shape_free(shape);
    KV_stream_free(stream);
}

#if KOVACLIENT_RELEASE >= 80
TEST_F(LayerTest, RegistrationTellsVersionedTables) {
    // The registration rows make roads multiversion, kv_mixed registered but not multiversion, and
    // leave kv_multipoints unregistered.
    TestServer::sql(
        "CREATE TABLE IF NOT EXISTS public.kova_registration (table_schema name,"
        " table_name name, row_id_column name, multiversion boolean,"
        " PRIMARY KEY (table_schema, table_name));"
        "DELETE FROM public.kova_registration;"
        "INSERT INTO public.kova_registration VALUES ('kv_owner', 'roads', 'id', true),"
        " ('public', 'kv_mixed', 'id', false);");
    const struct {
        const char* table;
        int32_t code;
        bool multiversion;
    } cases[] = {
        {"kv_owner.roads", KV_SUCCESS, true},
        {"kv_mixed", KV_SUCCESS, false},
        {"kv_multipoints", KV_NOT_REGISTERED, false},
        {"kv_nothing", KV_TABLE_NOT_FOUND, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        KV_REGINFO reginfo = nullptr;
        KV_reginfo_create(&reginfo);
        EXPECT_EQ(KV_registration_get_info(connection, c.table, reginfo), c.code);
        // For the failing cases, the record must still read as not multiversion.
        EXPECT_EQ(KV_reginfo_is_multiversion(reginfo) != 0, c.multiversion);
        KV_reginfo_free(reginfo);
    }
}
#endif

}  // namespace
}  // namespace kovatest
