// Editing through the server record sets: refusals, the values written, new
// records, deletes, transactions and a session lost inside one. Each test
// edits tables of its own, so the tests of both builds can share the server
// and run at the same time.
#include <cctype>
#include <sstream>

#include "plugins/framework/AttributeTable.h"
#include "plugins/kovasrc/tests/KovaFixture.h"

namespace kovasrc_test {

// "<build>_<test name>": a prefix of table names no other test uses.
std::string EditTablePrefix() {
#if KOVACLIENT_RELEASE >= 80
    // The build's own prefix keeps the two builds' tables apart on the shared server.
    std::string prefix = "kedit80_";
#else
    std::string prefix = "kedit302_";
#endif
    // The test name is cut to 40 characters and lowered, as PostgreSQL folds unquoted names.
    // "kedit302_" plus 40 plus "_history" comes to 57 bytes, under the 63-byte identifier limit.
    for (char c :
         std::string(testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 40))
        prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return prefix;
}

namespace {

#if KOVACLIENT_RELEASE >= 80
constexpr bool kRelease8 = true;
// A login role per build that is granted SELECT only. SetUp creates it when it does not exist yet.
const std::string kReader = "kedit80_reader";  // may only read
#else
constexpr bool kRelease8 = false;
const std::string kReader = "kedit302_reader";
#endif

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // Every occurrence is replaced, and the search resumes after the inserted text, so a
    // replacement containing `from` is not matched again. For example, Replace("@_a, @_b", "@",
    // "kx") gives "kx_a, kx_b".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

// Shapes with z and measures, built in this one place.
struct XYZM {
    double x, y, z, m;
};

std::unique_ptr<EShape> PointZM(double x, double y, double z, double m) {
    // A point carries z and m as plain members, so both are set whatever the layer keeps.
    auto point = std::make_unique<EPoint>(x, y);
    point->z = z;
    point->m = m;
    return point;
}

template <class Shape>
std::unique_ptr<EShape> ShapeZM(const std::vector<XYZM>& points, bool hasZ, bool hasM) {
    // The vertices go in first with x and y only. Then the z and measure flags are set, and after
    // that z and m are written by vertex index. A value whose flag is off is dropped.
    std::vector<EVertex> part;
    for (const XYZM& p : points)
        part.push_back({p.x, p.y});
    auto shape = std::make_unique<Shape>();
    shape->AddPart(part);
    shape->SetHasZ(hasZ);
    shape->SetHasMeasures(hasM);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (hasZ)
            shape->GetZ()[i] = points[i].z;
        if (hasM)
            shape->GetMeasures()[i] = points[i].m;
    }
    return shape;
}

// "x y [z] [m]" for each point, z and measures where the shape has them (a
// point shows both).
std::string Coordinates(const EShape& shape) {
    std::ostringstream text;
    // A point always prints all four numbers, zeros included. A multi-shape prints its vertices
    // joined by commas, with z and m only when its flags are on. Any other shape gives an empty
    // string.
    if (const auto* point = dynamic_cast<const EPoint*>(&shape)) {
        text << point->x << ' ' << point->y << ' ' << point->z << ' ' << point->m;
    } else if (const auto* multi = dynamic_cast<const EMultiShape*>(&shape)) {
        for (std::size_t i = 0; i < multi->GetPoints().size(); ++i) {
            text << (i ? "," : "") << multi->GetPoints()[i].x << ' ' << multi->GetPoints()[i].y;
            if (multi->HasZ())
                text << ' ' << multi->GetZ()[i];
            if (multi->HasMeasures())
                text << ' ' << multi->GetMeasures()[i];
        }
    }
    return text.str();
}

// Every test gets fresh sites and history tables and the sites layer opened as `table`.
class EditTest : public KovaTest {
  protected:
    void SetUp() override {
        KovaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The inner Replace puts in the role, then the outer one turns "@" into the prefix. Sites
        // gets ids 1 to 3, and history copies it and is registered as multiversion. A
        // transaction-scoped advisory lock is taken before the registration table and the role are
        // created; both are shared by tests running at the same time. The reader can read sites
        // but not history.
        Sql(Replace(Replace(R"SQL(
SET client_min_messages = warning;
DROP TABLE IF EXISTS @_sites, @_history;
CREATE TABLE @_sites (id serial PRIMARY KEY, name varchar(8), depth float8, lanes smallint,
                      code int, found date, shape geometry(Point, 4326));
INSERT INTO @_sites (name, depth, found, shape) VALUES
  ('Alpha', 12.5, '2024-01-31', 'SRID=4326;POINT(1 1)'),
  ('Bravo', 30, NULL, 'SRID=4326;POINT(2 2)'),
  ('Charlie', NULL, NULL, 'SRID=4326;POINT(3 3)');
CREATE TABLE @_history (LIKE @_sites INCLUDING ALL);
INSERT INTO @_history SELECT * FROM @_sites;
SELECT pg_advisory_xact_lock(7303);
CREATE TABLE IF NOT EXISTS public.kova_registration (
    table_schema name, table_name name, row_id_column name, multiversion boolean,
    PRIMARY KEY (table_schema, table_name));
INSERT INTO kova_registration VALUES ('public', '@_history', 'id', true) ON CONFLICT DO NOTHING;
DO $$ BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '{reader}') THEN
    CREATE ROLE {reader} LOGIN PASSWORD 'secret';
  END IF;
END $$;
GRANT SELECT ON @_sites, kova_registration, kova_annotation TO {reader};
)SQL",
                            "{reader}", kReader),
                    "@", prefix));
        table = OpenLayer(sites + ".shape.Points");
        ASSERT_TRUE(table && table->IsOpen());
    }

    // An empty where clause selects every row. A fresh set must report IsBOF.
    std::unique_ptr<ERecordSet> Select(const std::string& where = "") {
        std::unique_ptr<ERecordSet> set = table->CreateRecordSet(where, nullptr);
        EXPECT_TRUE(set && set->IsBOF()) << where;
        return set;
    }

    // The table's rows as another session sees them.
    std::string Rows() const {
        // A NULL prints as nothing. Row(1) at the start reads "1|Alpha|12.5|||2024-01-31|POINT(1
        // 1)".
        return Sql(
            "SELECT string_agg(format('%s|%s|%s|%s|%s|%s|%s', id, name, depth, lanes, code,"
            " found, ST_AsText(shape)), '; ' ORDER BY id) FROM " +
            sites);
    }
    std::string Row(int id) const {
        return Sql(
            "SELECT format('%s|%s|%s|%s|%s|%s|%s', id, name, depth, lanes, code, found,"
            " ST_AsText(shape))"
            " FROM " +
            sites + " WHERE id = " + std::to_string(id));
    }

    static EPoint PointOf(ERecordSet& set) {
        // When QueryShape fails, a failure is recorded and a default point comes back.
        EPoint point;
        EXPECT_TRUE(set.QueryShape(point));
        return point;
    }

    const std::string prefix = EditTablePrefix();
    const std::string sites = prefix + "_sites";
    // Registered as versioned by SetUp's insert into kova_registration.
    const std::string history = prefix + "_history";  // registered as versioned
    std::unique_ptr<EKovaTable> table;
};

TEST_F(EditTest, EditIsRefusedWithoutPermissionOnAnnotationLayersAndVersionedTables) {
    struct Case {
        const char* what;
        std::string layer, user;
        bool allowed;
    };
    // With release 3 a versioned table is editable, as a plain one is.
    const Case cases[] = {
        {"the user may only read", sites + ".shape.Points", kReader, false},
        {"an annotation layer", "labels.shape.Annotations", "postgres", false},
        // Release 3.0.2 cannot tell a versioned table from another.
        {"a versioned table", history + ".shape.Points", "postgres", !kRelease8},
        {"a plain table", sites + ".shape.Points", "postgres", true},
    };
    const std::string before = Rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // postgres logs in without a password; the reader uses the password its role was created
        // with.
        std::unique_ptr<EDataSource> source = Connect(c.user, c.user == "postgres" ? "" : "secret");
        ASSERT_TRUE(source);
        std::unique_ptr<EWorkspace> workspace = source->OpenWorkspace("Default");
        std::unique_ptr<ETable> layer = workspace->OpenTable(c.layer);
        ASSERT_TRUE(layer && layer->IsOpen());
        std::unique_ptr<ERecordSet> set = layer->CreateRecordSet("", nullptr);
        ASSERT_TRUE(set && set->IsBOF());
        EXPECT_EQ(set->CanUpdate(), c.allowed);
        EXPECT_EQ(set->EditRecord(), c.allowed);
        // Edit mode is 1 after EditRecord succeeds and 0 when it was refused.
        EXPECT_EQ(set->GetEditMode(), c.allowed ? 1 : 0);
        // CancelUpdate answers true even when no edit was begun.
        EXPECT_TRUE(set->CancelUpdate());
        if (!c.allowed) {
            EXPECT_FALSE(set->AddNewRecord());
            EXPECT_FALSE(set->DeleteRecord());
            EXPECT_FALSE(set->SetValue("name", EDBValue::String("x")));
            EXPECT_EQ(set->GetEditMode(), 0);
        }
    }
    // Nothing was updated, so every case leaves the rows as they were.
    EXPECT_EQ(Rows(), before);
}

TEST_F(EditTest, UpdateWritesTheChangedFieldsAndStoresCutTextBack) {
    struct Case {
        const char* given;
        const char* stored;  // the column holds eight characters
    };
    // name is varchar(8), counted in characters: "Goldfield Main" keeps "Goldfiel", and "Ägäisches
    // Meer" keeps "Ägäische" although its umlauts take two bytes each.
    const Case cases[] = {
        {"Goldfield Main", "Goldfiel"},
        {"Ägäisches Meer", "Ägäische"},  // cut by characters, not bytes
        {"Ely", "Ely"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // Each case selects record 1 again, so it starts from the value the last case stored.
        std::unique_ptr<ERecordSet> set = Select("id = 1");
        ASSERT_TRUE(set->EditRecord());
        ASSERT_TRUE(set->SetValue("name", EDBValue::String(c.given)));
        // The field name in capitals must still match "lanes".
        ASSERT_TRUE(set->SetValue("LANES", EDBValue::Integer(3)));
        ASSERT_TRUE(set->UpdateRecord());
        EXPECT_EQ(set->GetEditMode(), 0);
        // The set shows the value the server stored, not the one given.
        EXPECT_EQ(set->GetFieldValue("name").GetString(), c.stored);
        EXPECT_EQ(Row(1), "1|" + std::string(c.stored) + "|12.5|3||2024-01-31|POINT(1 1)");
    }
}

TEST_F(EditTest, UpdateWithNothingChangedWritesNothing) {
    // xmin changes with every update of a row, even one writing equal values. An unchanged xmin
    // shows no UPDATE was sent.
    const std::string version = "SELECT xmin::text FROM " + sites + " WHERE id = 2";
    const std::string before = Sql(version);
    std::unique_ptr<ERecordSet> set = Select("id = 2");
    ASSERT_TRUE(set->EditRecord());
    EXPECT_TRUE(set->UpdateRecord());
    EXPECT_EQ(set->GetEditMode(), 0);
    ASSERT_TRUE(set->EditRecord());
    EXPECT_TRUE(set->StopEditing());
    EXPECT_EQ(Sql(version), before);  // any update, even of equal values, makes a new row version
}

TEST_F(EditTest, NewRecordTakesItsRowIdOnRelease8Only) {
    std::unique_ptr<ERecordSet> set = Select();
    ASSERT_TRUE(set->AddNewRecord());
    EXPECT_EQ(set->GetEditMode(), 2);
    // Before it is written, a new record has key 0 and edit mode 2.
    EXPECT_EQ(set->GetKeyValue().GetInteger(), 0);
    ASSERT_TRUE(set->SetValue("name", EDBValue::String("Delta")));
    ASSERT_TRUE(set->SetValue("depth", EDBValue::Real(4.5)));
    ASSERT_TRUE(set->SetShape(EPoint(5, 6)));
    ASSERT_TRUE(set->UpdateRecord());
    EXPECT_EQ(set->GetEditMode(), 0);
    // The serial gives 4 after the three seeded rows. lanes, code and found stay NULL.
    EXPECT_EQ(Row(4), "4|Delta|4.5||||POINT(5 6)");
    // Release 8 learns the new id; release 3 leaves the key and FeatureId at 0.
    EXPECT_EQ(set->GetKeyValue().GetInteger(), kRelease8 ? 4 : 0);
    EXPECT_EQ(set->GetFieldValue("FeatureId").GetInteger(), kRelease8 ? 4 : 0);

    // A record given nothing takes the column defaults and no shape.
    ASSERT_TRUE(set->AddNewRecord());
    ASSERT_TRUE(set->UpdateRecord());
    // The second new record takes id 5, with every column but id NULL and no shape.
    EXPECT_EQ(Row(5), "5||||||");
}

TEST_F(EditTest, DatesRoundTrip) {
    struct Case {
        EDBValue given;
        const char* stored;
    };
    // A date is given as YYYYMMDD, as a Date or as a String, and an empty EDBValue clears it.
    // "20000229" is stored as 2000-02-29 and read back as Date("20000229").
    const Case cases[] = {
        {EDBValue::Date("20240131"), "2024-01-31"},
        {EDBValue::Date("18590608"), "1859-06-08"},
        {EDBValue::String("20000229"), "2000-02-29"},
        {EDBValue(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        std::unique_ptr<ERecordSet> set = Select("id = 3");
        ASSERT_TRUE(set->EditRecord());
        ASSERT_TRUE(set->SetValue("found", c.given));
        ASSERT_TRUE(set->UpdateRecord());
        EXPECT_EQ(Sql("SELECT coalesce(found::text, '') FROM " + sites + " WHERE id = 3"),
                  c.stored);
        std::unique_ptr<ERecordSet> again = Select("id = 3");
        EXPECT_EQ(again->GetFieldValue("found"),
                  c.given.IsNull() ? EDBValue() : EDBValue::Date(c.given.GetString()));
    }
}

TEST_F(EditTest, FailedUpdateRestoresTheRecordFromTheServer) {
    struct Case {
        const char* field;
        EDBValue value;
    };
    // lanes is smallint (largest 32767) and code is int (largest 2147483647), so 70000 and 1e12
    // are both refused by the server.
    const Case cases[] = {
        {"lanes", EDBValue::Integer(70000)},  // beyond a 16-bit integer
        {"code", EDBValue::Real(1e12)},       // beyond a 32-bit integer
        {"found", EDBValue::String("soon")},
        {"found", EDBValue::Date("20241301")},  // no thirteenth month
    };
    const std::string before = Rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.GetString());
        std::unique_ptr<ERecordSet> set = Select("id = 1");
        ASSERT_TRUE(set->EditRecord());
        // The name and shape change too, so the test shows the whole record is reread, not just
        // the refused field.
        ASSERT_TRUE(set->SetValue("name", EDBValue::String("Changed")));
        ASSERT_TRUE(set->SetShape(EPoint(7, 7)));
        ASSERT_TRUE(set->SetValue(c.field, c.value));
        EXPECT_FALSE(set->UpdateRecord());
        EXPECT_EQ(set->GetEditMode(), 0);
        EXPECT_EQ(set->GetFieldValue("name").GetString(), "Alpha");
        EXPECT_EQ(PointOf(*set), EPoint(1, 1));
    }
    // The refused updates changed nothing on the server.
    EXPECT_EQ(Rows(), before);
}

TEST_F(EditTest, DeleteFallsBackToAStatementOnRelease3) {
    std::unique_ptr<ERecordSet> set = Select("id = 3");
    ASSERT_TRUE(set->DeleteRecord());
    // After the delete there is no current record: the key reads 0 and a second delete fails.
    EXPECT_EQ(set->GetKeyValue().GetInteger(), 0);
    EXPECT_FALSE(set->DeleteRecord());  // no current record any more
    EXPECT_EQ(Sql("SELECT count(*) FROM " + sites), "2");

    // A server that refuses deletes by row id as release 3 servers may: the
    // client's parameterised delete meets an invalid-cursor-state error, a
    // plain statement goes through.
    Sql(Replace(R"SQL(
CREATE OR REPLACE FUNCTION @_refuse() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_query() LIKE '%$1%' THEN
    RAISE EXCEPTION 'deletes by row id are refused' USING ERRCODE = '24000';
  END IF;
  RETURN OLD;
END $$;
CREATE TRIGGER refuse BEFORE DELETE ON @_sites FOR EACH ROW EXECUTE FUNCTION @_refuse();
)SQL",
                "@", prefix));
    set = Select("id = 2");
    // Release 3 retries with a plain statement, so row 2 goes. Release 8 does not retry, so the
    // row stays and the error is KV_STREAM_STATE.
    EXPECT_EQ(set->DeleteRecord(), !kRelease8);
    EXPECT_EQ(Sql("SELECT count(*) FROM " + sites + " WHERE id = 2"), kRelease8 ? "1" : "0");
    if (kRelease8) {
        EXPECT_EQ(EDataSourceFactory::m_lastError, KV_STREAM_STATE);
    }
}

TEST_F(EditTest, RollbackLeavesTheTableAsItWas) {
    const std::string before = Rows();
    std::unique_ptr<ERecordSet> set = Select();
    ASSERT_TRUE(set->BeginTransaction());
    // Alpha is renamed, Bravo deleted and Echo added, all inside the transaction.
    EXPECT_TRUE(set->PrepareTransaction());
    ASSERT_TRUE(set->EditRecord());
    ASSERT_TRUE(set->SetValue("name", EDBValue::String("Omega")));
    ASSERT_TRUE(set->UpdateRecord());
    ASSERT_TRUE(set->MoveNext());
    ASSERT_TRUE(set->DeleteRecord());
    ASSERT_TRUE(set->AddNewRecord());
    ASSERT_TRUE(set->SetValue("name", EDBValue::String("Echo")));
    ASSERT_TRUE(set->SetShape(EPoint(8, 8)));
    ASSERT_TRUE(set->UpdateRecord());
    EXPECT_EQ(Rows(), before);  // nothing is seen outside the transaction
    ASSERT_TRUE(set->RollBackTransaction());
    // A second rollback fails because the first one closed the transaction.
    EXPECT_FALSE(set->RollBackTransaction());  // none is open now
    EXPECT_EQ(Rows(), before);
    // The set shows the three seeded names again after the rollback.
    EXPECT_EQ(Column(*set, "name"), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
}

TEST_F(EditTest, CommitIsVisibleToASecondConnection) {
    std::unique_ptr<ERecordSet> set = Select("id = 1");
    ASSERT_TRUE(set->BeginTransaction());
    ASSERT_TRUE(set->EditRecord());
    ASSERT_TRUE(set->SetValue("depth", EDBValue::Real(99.25)));
    ASSERT_TRUE(set->UpdateRecord());
    const std::string depth = "SELECT depth FROM " + sites + " WHERE id = 1";
    // Another session still reads 12.5 until the commit.
    EXPECT_EQ(Sql(depth), "12.5");
    ASSERT_TRUE(set->CommitTransaction());
    EXPECT_EQ(Sql(depth), "99.25");
    // A second commit fails with no transaction open.
    EXPECT_FALSE(set->CommitTransaction());
}

TEST_F(EditTest, EditIsCancelledByAMoveAndByCancelUpdate) {
    const std::string before = Rows();
    std::unique_ptr<ERecordSet> set = Select();
    // SetValue fails unless an edit was begun.
    EXPECT_FALSE(set->SetValue("name", EDBValue::String("Omega")));  // not editing
    ASSERT_TRUE(set->EditRecord());
    ASSERT_TRUE(set->SetValue("name", EDBValue::String("Omega")));
    ASSERT_TRUE(set->SetShape(EPoint(9, 9)));
    // Moving away abandons the edit: edit mode returns to 0, and Alpha keeps its name and shape.
    ASSERT_TRUE(set->MoveNext());
    EXPECT_EQ(set->GetEditMode(), 0);
    EXPECT_EQ(set->GetFieldValue("name").GetString(), "Bravo");
    ASSERT_TRUE(set->MoveFirst());
    EXPECT_EQ(set->GetFieldValue("name").GetString(), "Alpha");
    EXPECT_EQ(Rows(), before);

    ASSERT_TRUE(set->EditRecord());
    ASSERT_TRUE(set->SetValue("name", EDBValue::String("Omega")));
    ASSERT_TRUE(set->SetShape(EPoint(9, 9)));
    // Setting the shape twice in one edit must not overwrite the saved copy. Cancel goes back to
    // (1 1), not to (9 9).
    ASSERT_TRUE(set->SetShape(EPoint(8, 8)));  // the saved shape is the one before the edit
    EXPECT_EQ(set->GetFieldValue("name").GetString(), "Omega");
    EXPECT_EQ(PointOf(*set), EPoint(8, 8));
    EXPECT_TRUE(set->CancelUpdate());
    EXPECT_EQ(set->GetFieldValue("name").GetString(), "Alpha");
    EXPECT_EQ(PointOf(*set), EPoint(1, 1));
    EXPECT_EQ(Rows(), before);
}

// An edit abandoned on a record set joined to a related table rereads the
// record with its joined fields, whichever way the edit ends, on a layer in
// the search path and on one named with its schema.
TEST_F(EditTest, AbandonedEditRereadsTheJoinedRecord) {
    const std::string notes = prefix + "_notes";
    // The same sites rows, copied into the owner schema, so the layer is also named with its
    // schema.
    const std::string owned = "owner." + prefix + "_sites";
    Sql(Replace(Replace(Replace(R"SQL(
SET client_min_messages = warning;
DROP TABLE IF EXISTS {notes}, {owned};
CREATE TABLE {notes} (site_id int PRIMARY KEY, note varchar(20));
INSERT INTO {notes} VALUES (1, 'north'), (2, 'south'), (3, 'east');
CREATE TABLE {owned} (LIKE {sites} INCLUDING ALL);
INSERT INTO {owned} SELECT * FROM {sites};
)SQL",
                                "{notes}", notes),
                        "{owned}", owned),
                "{sites}", sites));
    // workspace comes from the base fixture.
    std::unique_ptr<ETable> related = workspace->OpenAttributeTable(notes);
    ASSERT_TRUE(related && related->IsOpen());
    // A joined field is named "<related table>.note".
    const std::string note = notes + ".note";

    enum class End { kCancel, kFailedUpdate, kMove };
    struct Case {
        const char* what;
        End end;
        const char* name;  // the current record's values afterwards
        const char* note;
    };
    const Case cases[] = {
        {"CancelUpdate", End::kCancel, "Alpha", "north"},
        {"a refused update", End::kFailedUpdate, "Alpha", "north"},
        {"a move to the next record", End::kMove, "Bravo", "south"},
    };
    for (const std::string& name : {sites, owned}) {
        SCOPED_TRACE(name);
        // Each whole row is rendered as text, so any change to any column shows.
        const std::string rows = "SELECT string_agg(t::text, '; ' ORDER BY id) FROM " + name + " t";
        const std::string before = Sql(rows);
        std::unique_ptr<EKovaTable> layer = OpenLayer(name + ".shape.Points");
        ASSERT_TRUE(layer && layer->IsOpen());
        bool linked = false;
        // Joins the layer's id to the related table's site_id.
        ASSERT_TRUE(layer->AddRelatedAttributes2("id", static_cast<EAttributeTable*>(related.get()),
                                                 "site_id", false, linked));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::unique_ptr<ERecordSet> set = layer->CreateRecordSet("", nullptr);
            ASSERT_TRUE(set && set->IsBOF());
            ASSERT_EQ(set->GetFieldValue(note).GetString(), "north");
            ASSERT_TRUE(set->EditRecord());
            ASSERT_TRUE(set->SetValue("name", EDBValue::String("Omega")));
            ASSERT_TRUE(set->SetValue(note, EDBValue::String("changed")));
            ASSERT_TRUE(set->SetShape(EPoint(9, 9)));
            // Cleared so the check after the switch sees only errors from ending this edit.
            EDataSourceFactory::m_lastError = 0;
            switch (c.end) {
                case End::kCancel:
                    EXPECT_TRUE(set->CancelUpdate());
                    break;
                case End::kFailedUpdate:
                    // An impossible month makes the server refuse the update.
                    ASSERT_TRUE(set->SetValue("found", EDBValue::Date("20241301")));
                    EXPECT_FALSE(set->UpdateRecord());
                    break;
                case End::kMove:
                    EXPECT_TRUE(set->MoveNext());
                    break;
            }
            // The refused update records its own error; nothing else may fail.
            if (c.end != End::kFailedUpdate) {
                EXPECT_EQ(EDataSourceFactory::m_lastError, 0);
            }
            EXPECT_EQ(set->GetEditMode(), 0);
            EXPECT_EQ(set->GetFieldValue("name").GetString(), c.name);
            EXPECT_EQ(set->GetFieldValue(note).GetString(), c.note);
            // Only a move leaves Bravo's point, (2 2); the other endings reread Alpha at (1 1).
            EXPECT_EQ(PointOf(*set), c.end == End::kMove ? EPoint(2, 2) : EPoint(1, 1));
        }
        // The related table was also edited, but no ending writes to the server.
        EXPECT_EQ(Sql(rows), before);
    }
}

TEST_F(EditTest, AbandonedEditOfARecordDeletedMeanwhileIsAnError) {
    std::unique_ptr<ERecordSet> set = Select("id = 2");
    ASSERT_TRUE(set->EditRecord());
    ASSERT_TRUE(set->SetValue("name", EDBValue::String("Omega")));
    // Deleted from another session while the edit is open.
    Sql("DELETE FROM " + sites + " WHERE id = 2");
    EDataSourceFactory::m_lastError = 0;
    // Cancel still succeeds and leaves edit mode 0, but the reread finds no row and records
    // KV_ROW_NOT_FOUND.
    EXPECT_TRUE(set->CancelUpdate());
    EXPECT_EQ(set->GetEditMode(), 0);
    EXPECT_EQ(EDataSourceFactory::m_lastError, KV_ROW_NOT_FOUND);
}

// Shapes with z and measures written to layers whose spatial column keeps
// them, then read back from the server and through a record set.
TEST_F(EditTest, ZAndMeasuresAreWrittenAndReadBack) {
    struct Case {
        const char* what;
        const char* type;  // of the spatial column
        const char* kind;  // of the layer
        std::unique_ptr<EShape> shape;
        const char* stored;  // ST_AsText of the written shape
        const char* read;    // Coordinates of the shape read back
    };
    // A line without z written to a LineStringZ column is stored with z 0. A point read back
    // always shows z and m, so the PointM case reads "1 2 0 9".
    const Case cases[] = {
        {"a point with z", "PointZ", "Points", PointZM(1, 2, 3, 0), "POINT Z (1 2 3)", "1 2 3 0"},
        {"a point with a measure", "PointM", "Points", PointZM(1, 2, 0, 9), "POINT M (1 2 9)",
         "1 2 0 9"},
        {"a line with z", "LineStringZ", "Lines",
         ShapeZM<ELine>({{0, 0, 1, 0}, {5, 5, 2, 0}}, true, false), "LINESTRING Z (0 0 1,5 5 2)",
         "0 0 1,5 5 2"},
        {"a line without z on a 3D layer", "LineStringZ", "Lines",
         ShapeZM<ELine>({{0, 0, 0, 0}, {5, 5, 0, 0}}, false, false), "LINESTRING Z (0 0 0,5 5 0)",
         "0 0 0,5 5 0"},
        {"a multipoint with measures", "MultiPointM", "MultiPoints",
         ShapeZM<EMultiPoint>({{1, 2, 0, 9}, {3, 4, 0, 8}}, false, true),
         "MULTIPOINT M ((1 2 9),(3 4 8))", "1 2 9,3 4 8"},
        {"a line with measures", "LineStringM", "Lines",
         ShapeZM<ELine>({{0, 0, 0, 10}, {5, 5, 0, 20}}, false, true),
         "LINESTRING M (0 0 10,5 5 20)", "0 0 10,5 5 20"},
        {"a line with both", "LineStringZM", "Lines",
         ShapeZM<ELine>({{0, 0, 1, 10}, {5, 5, 2, 20}}, true, true),
         "LINESTRING ZM (0 0 1 10,5 5 2 20)", "0 0 1 10,5 5 2 20"},
        {"a polygon with both", "PolygonZM", "Polygons",
         ShapeZM<EPolygon>({{0, 0, 1, 5}, {4, 0, 2, 6}, {4, 4, 3, 7}, {0, 0, 1, 5}}, true, true),
         "POLYGON ZM ((0 0 1 5,4 0 2 6,4 4 3 7,0 0 1 5))", "0 0 1 5,4 0 2 6,4 4 3 7,0 0 1 5"},
    };
    // Numbers the cases, so each gets a table of its own: "<prefix>_zm1", "<prefix>_zm2" and so
    // on.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string layer = prefix + "_zm" + std::to_string(++number);
        // One row with a NULL shape gives EditRecord a record to write the shape into.
        Sql("SET client_min_messages = warning; DROP TABLE IF EXISTS " + layer + "; CREATE TABLE " +
            layer + " (id serial PRIMARY KEY, shape geometry(" + c.type + ", 4326)); INSERT INTO " +
            layer + " (shape) VALUES (NULL)");
        std::unique_ptr<EKovaTable> zm = OpenLayer(layer + ".shape." + c.kind);
        ASSERT_TRUE(zm && zm->IsOpen());
        std::unique_ptr<ERecordSet> set = zm->CreateRecordSet("", nullptr);
        ASSERT_TRUE(set && set->IsBOF());
        ASSERT_TRUE(set->EditRecord());
        ASSERT_TRUE(set->SetShape(*c.shape));
        ASSERT_TRUE(set->UpdateRecord());
        EXPECT_EQ(Sql("SELECT ST_AsText(shape) FROM " + layer), c.stored);

        // A new record set reads the shape back from the server, not from the set that wrote it.
        std::unique_ptr<ERecordSet> again = zm->CreateRecordSet("", nullptr);
        ASSERT_TRUE(again && again->IsBOF());
        std::unique_ptr<EShape> read = again->GetShape();
        ASSERT_TRUE(read);
        EXPECT_EQ(Coordinates(*read), c.read);
    }
}

TEST_F(EditTest, ALostSessionInsideATransactionWritesNothing) {
    const std::string before = Rows();
    std::unique_ptr<ERecordSet> set = Select();
    ASSERT_TRUE(set->BeginTransaction());
    ASSERT_TRUE(set->EditRecord());
    ASSERT_TRUE(set->SetValue("name", EDBValue::String("Omega")));
    ASSERT_TRUE(set->UpdateRecord());
    ASSERT_TRUE(set->AddNewRecord());
    ASSERT_TRUE(set->SetValue("name", EDBValue::String("Echo")));
    // End the session holding the table's row locks from a second connection, as a
    // server shutdown or a cut network would; the call waits until it is gone.
    EXPECT_EQ(Sql("SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 10000)) FROM pg_locks"
                  " WHERE relation = '" +
                  sites + "'::regclass AND mode = 'RowExclusiveLock'"),
              "1");
    // Writing the new record meets the dead session, and the error is KV_CONNECTION_LOST.
    EXPECT_FALSE(set->UpdateRecord());
    EXPECT_EQ(EDataSourceFactory::m_lastError, KV_CONNECTION_LOST);
    EXPECT_FALSE(set->CommitTransaction());
    // The transaction never committed, so the server holds the seeded rows.
    EXPECT_EQ(Rows(), before);
}

TEST_F(EditTest, AnOpenTransactionIsRolledBackWhenTheLastHolderGoesAway) {
    const std::string before = Rows();
    const std::string locks = "SELECT count(*) FROM pg_locks WHERE relation = '" + sites +
                              "'::regclass AND mode = 'RowExclusiveLock'";
    std::unique_ptr<ERecordSet> set = Select("id = 1");
    ASSERT_TRUE(set->BeginTransaction());
    ASSERT_TRUE(set->EditRecord());
    ASSERT_TRUE(set->SetValue("name", EDBValue::String("Omega")));
    ASSERT_TRUE(set->UpdateRecord());
    set.reset();
    table.reset();
    // The lock stays after the set and table are gone.
    EXPECT_EQ(Sql(locks), "1");  // the data source and workspace still hold the connection
    workspace.reset();
    source.reset();
    // Once the source goes, the lock goes too, and the rows show the open transaction was rolled
    // back, not committed.
    EXPECT_EQ(Sql(locks), "0");
    EXPECT_EQ(Rows(), before);
}

}  // namespace
}  // namespace kovasrc_test
