// Record sets, where clauses, value renderings, spatial index files and
// searches, on drawings made in memory and on a real drawing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadRecordSet.h"
#include "plugins/draftsrc/source/CadValues.h"
#include "plugins/draftsrc/tests/CadTestDrawing.h"

namespace draftsrc {
namespace {

using test::DrawingBuilder;
using test::InMemoryTable;
using test::TemporaryFolder;

// Collects feature positions from the first record to the end. An empty set, where MoveFirst
// fails, gives an empty list.
std::vector<long> Ids(ERecordSet& records) {
    std::vector<long> ids;
    for (bool more = records.MoveFirst(); more && !records.IsEOF(); more = records.MoveNext()) {
        ids.push_back(records.GetPosition());
    }
    return ids;
}

// A real drawing copied into a folder of its own, so that index files can
// be written beside it.
class RealDrawing : public ::testing::Test {
  protected:
    // The test is skipped when TRACTVIEW_TESTDATA is unset or the drawing is not under it.
    void SetUp() override {
        const char* data = std::getenv("TRACTVIEW_TESTDATA");
        const std::filesystem::path source =
            std::filesystem::path(data != nullptr ? data : "") / "cad/dxf/libredwg_example_r12.dxf";
        if (data == nullptr || !std::filesystem::exists(source)) {
            GTEST_SKIP() << "the shared test drawings are not here";
        }
        std::filesystem::copy_file(source, folder.path() / "plan.dxf");
    }
    std::unique_ptr<CadTable> Open(int32_t kind) {
        // Opened with no data source, over the copy in the temporary folder.
        auto table = std::make_unique<CadTable>(nullptr, folder.path().string(), "plan.dxf", kind);
        table->Open();
        return table;
    }
    TemporaryFolder folder;
};

// Case 1 uses its own colour 3, and its handle 0x2F reads "2F". Case 2 is by layer on WALLS, whose
// colour -5 gives 5 and whose linetype gives DASHED. Case 3 has handle 0, which reads "", a
// by-block colour, which reads 0, an unnamed layer 2, which reads "2", and linetype -2, which
// reads ByBlock. Case 4 names layer 9 and linetype 7, which do not exist. So its colour reads 0
// and both names read kPropertyNotFound.
TEST(CadValues, HandleColourAndLinetypeRenderings) {
    DrawingBuilder drawing;
    drawing.Drawing().layers.push_back({"WALLS", 0, -5, 1});
    drawing.Drawing().layers.push_back({"", 0, 3, 0});
    drawing.Drawing().linetypes.push_back({"DASHED", 0});
    struct Case {
        uint64_t handle;
        int16_t colour, layer, linetype;
        const char* handleText;
        double colourValue;
        const char* layerText;
        const char* linetypeText;
    };
    const Case cases[] = {
        {0x2F, 3, 0, 0, "2F", 3, "0", "CONTINUOUS"},
        {0x0A1B, kCadColourByLayer, 1, kCadLinetypeByLayer, "A1B", 5, "WALLS", "DASHED"},
        {0, kCadColourByBlock, 2, -2, "", 0, "2", "ByBlock"},
        {0x100, kCadColourByLayer, 9, 7, "100", 0, kPropertyNotFound, kPropertyNotFound},
    };
    for (const Case& c : cases) {
        auto& line = drawing.Append<CadFlatLine>(kCadFlatLine);
        // The comma operator sets three members in one statement.
        line.handle = c.handle, line.colour = c.colour, line.layer = c.layer;
        line.linetype = c.linetype;
    }
    InMemoryTable table(drawing.Take(), kCadLines, "values.dxf");
    for (long id = 1; id <= 4; ++id) {
        const Case& c = cases[id - 1];
        SCOPED_TRACE(id);
        EXPECT_EQ(table.Features().TextValue(id, "handle"), c.handleText);
        EXPECT_EQ(table.Features().NumericValue(id, "Color"), c.colourValue);
        EXPECT_EQ(table.Features().TextValue(id, "LAYER"), c.layerText);
        EXPECT_EQ(table.Features().TextValue(id, "Linetype"), c.linetypeText);
        EXPECT_EQ(table.Features().TextValue(id, "Entity"), "Line");
    }
    // There is no fifth feature, so the null feature reads kPropertyNotFound.
    EXPECT_EQ(table.Features().TextValue(5, "Entity"), kPropertyNotFound);
}

TEST(CadRecordSet, FormatsValuesByFieldType) {
    DrawingBuilder drawing;
    // The elevations are chosen to show trimming: 3.0 must read "3", not "3.000000".
    for (double elevation : {2.5, 3.0, -0.125}) {
        drawing.Append<CadFlatLine>(kCadFlatLine).elevation = elevation;
    }
    InMemoryTable table(drawing.Take(), kCadLines, "values.dxf");
    auto records = table.Table().CreateRecordSet("", nullptr);
    // Field lookup ignores case, as the "ELEVATION" and "color" lookups show.
    const int elevation = records->GetFieldIndex("ELEVATION");
    const int colour = records->GetFieldIndex("color");
    ASSERT_GE(elevation, 0);
    const char* expected[] = {"2.5", "3", "-0.125"};
    std::string text;
    for (long id = 1; id <= 3; ++id) {
        ASSERT_TRUE(records->MoveTo(id));
        ASSERT_TRUE(records->QueryStringAt(elevation, text));
        EXPECT_EQ(text, expected[id - 1]);
        ASSERT_TRUE(records->QueryStringAt(0, text));
        EXPECT_EQ(text, std::to_string(id));
        ASSERT_TRUE(records->QueryStringAt(colour, text));
        EXPECT_EQ(text, "7");  // by layer, layer 0 is white
        double real = 0;
        // A text field read as a real gives 0.
        ASSERT_TRUE(records->QueryRealAt(records->GetFieldIndex("Entity"), real));
        EXPECT_EQ(real, 0);
        for (const char* name : {"FeatureId", "featureid", "SHAPE", "shape"}) {
            EXPECT_EQ(records->GetFieldValue(name).GetInteger(), id) << name;
        }
    }
    // An index past the fields fails. After Close, every query fails, the set is at its end and
    // the count reads -1.
    EXPECT_FALSE(records->QueryStringAt(99, text));
    records->Close();
    EXPECT_FALSE(records->QueryStringAt(0, text));
    EXPECT_TRUE(records->IsEOF());
    EXPECT_EQ(records->GetNumRecords(), -1);
}

// Without candidates the set can jump to any record. Move(3) from record 1 lands on 4, and
// MovePrevious lands on 3.
TEST(CadRecordSet, NavigatesWithAndWithoutCandidates) {
    DrawingBuilder drawing;
    for (int i = 0; i < 5; ++i) {
        drawing.Append<CadFlatLine>(kCadFlatLine);
    }
    InMemoryTable table(drawing.Take(), kCadLines, "five.dxf");
    CadRecordSet all(&table.Table(), nullptr);
    ASSERT_TRUE(all.Query("", nullptr));
    EXPECT_EQ(all.GetNumRecords(), 5);
    EXPECT_TRUE(all.CanMoveTo());
    EXPECT_TRUE(all.Move(3));
    EXPECT_EQ(all.GetPosition(), 4);
    EXPECT_TRUE(all.MovePrevious());
    EXPECT_EQ(all.GetPosition(), 3);
    // After FindKey lands on the last feature, MoveNext fails and the set is at its end.
    EXPECT_TRUE(all.FindKey(EDBValue::Integer(5)));
    EXPECT_FALSE(all.MoveNext());
    EXPECT_TRUE(all.IsEOF());

    // Every feature as candidates is no restriction at all.
    RecNumSet every(5, true);
    CadRecordSet full(&table.Table(), nullptr);
    ASSERT_TRUE(full.Query("", &every));
    EXPECT_TRUE(full.CanMoveTo());
    EXPECT_EQ(full.GetNumRecords(), 5);

    // Candidates 2 and 4 out of five restrict the set. It cannot jump directly, and Move(-1)
    // fails.
    RecNumSet some(5);
    some.Add(2);
    some.Add(4);
    CadRecordSet narrowed(&table.Table(), nullptr);
    ASSERT_TRUE(narrowed.Query("", &some));
    EXPECT_FALSE(narrowed.CanMoveTo());
    EXPECT_EQ(narrowed.GetNumRecords(), 2);
    EXPECT_EQ(Ids(narrowed), (std::vector<long>{2, 4}));
    EXPECT_FALSE(narrowed.Move(-1));
    EXPECT_TRUE(narrowed.FindKey(EDBValue::Integer(4)));
    EXPECT_FALSE(narrowed.FindKey(EDBValue::Integer(3)));

    // An IN list keeps the list's own order and drops ids that are not there. With candidates {2,
    // 4}, the list 4, 9, 2 gives 4 and 2.
    CadRecordSet listed(&table.Table(), nullptr);
    ASSERT_TRUE(listed.Query("FeatureId IN (4, 9, 2)", &some));
    EXPECT_EQ(Ids(listed), (std::vector<long>{4, 2}));
    ASSERT_TRUE(listed.Query("FeatureId IN (4, 9, 1)", nullptr));
    // Without candidates, the count is the length of the list, 3, while only 4 and 1 of the listed
    // ids exist among the five features.
    EXPECT_EQ(listed.GetNumRecords(), 3);
    EXPECT_EQ(Ids(listed), (std::vector<long>{4, 1}));
}

// Each clause's selection is checked against the same test applied to values read without a
// clause. A set made from a clause reports its count as -1.
TEST_F(RealDrawing, WhereClausesSelectWhatTheValuesSay) {
    auto table = Open(kCadLines);
    ASSERT_GT(table->GetNumRecords(), 10);
    // Every feature's values, read without a clause.
    struct Row {
        long id;
        std::string entity, layer, handle;
        double colour;
    };
    std::vector<Row> rows;
    auto all = table->CreateRecordSet("", nullptr);
    for (bool more = all->MoveFirst(); more; more = all->MoveNext()) {
        rows.push_back({all->GetPosition(), all->GetFieldValue("Entity").GetString(),
                        all->GetFieldValue("Layer").GetString(),
                        all->GetFieldValue("Handle").GetString(),
                        all->GetFieldValue("Color").GetReal()});
    }
    ASSERT_EQ(static_cast<long>(rows.size()), table->GetNumRecords());
    // A layer that surely exists, taken from the last feature read.
    const std::string someLayer = rows.back().layer;
    struct Case {
        std::string where;
        std::function<bool(const Row&)> selects;
    };
    const Case cases[] = {
        {"Entity = 'Line'", [](const Row& r) { return r.entity == "Line"; }},
        {"entity <> 'Line' AND Color > 2",
         [](const Row& r) { return r.entity != "Line" && r.colour > 2; }},
        {"Layer = '" + someLayer + "' OR FeatureId < 3",
         [&](const Row& r) { return r.layer == someLayer || r.id < 3; }},
        {"Handle LIKE '1%'", [](const Row& r) { return r.handle.rfind('1', 0) == 0; }},
        {"FeatureId BETWEEN 5 AND 8", [](const Row& r) { return r.id >= 5 && r.id <= 8; }},
        {"Color IN (1, 3, 5)",
         [](const Row& r) { return r.colour == 1 || r.colour == 3 || r.colour == 5; }},
        {"Text IS NULL", [](const Row&) { return false; }},
    };
    for (const Case& c : cases) {
        std::vector<long> expected;
        for (const Row& row : rows) {
            if (c.selects(row)) {
                expected.push_back(row.id);
            }
        }
        auto records = table->CreateRecordSet(c.where, nullptr);
        EXPECT_EQ(Ids(*records), expected) << c.where;
        EXPECT_EQ(records->GetNumRecords(), -1) << c.where;
    }
    // The table's standing filter joins every clause.
    table->SetFilterExpression("Entity = 'Line'");
    auto filtered = table->CreateRecordSet("FeatureId > 3", nullptr);
    for (long id : Ids(*filtered)) {
        EXPECT_GT(id, 3);
        EXPECT_EQ(rows[static_cast<std::size_t>(id - 1)].entity, "Line");
    }
    table->SetFilterExpression("");

    // A clause that cannot be parsed gives an empty set that carries the error text.
    auto bad = table->CreateRecordSet("Entity = ", nullptr);
    EXPECT_TRUE(bad->IsEOF());
    EXPECT_FALSE(bad->GetQueryError().empty());
}

// For each table kind, extent searches are checked against a brute force over shape extents.
// Distance searches are recorded before an index exists and checked again after the index is built
// and the table reopened.
TEST_F(RealDrawing, SearchesAgreeWithBruteForceWithAndWithoutIndex) {
    for (int32_t kind : {kCadLines, kCadAreas, kCadTexts, kCadPoints}) {
        auto table = Open(kind);
        const long count = table->GetNumRecords();
        if (count == 0) {
            continue;
        }
        const ERectangle extent = table->GetExtent();
        std::vector<ERectangle> probes;
        // Each probe covers 30% of the extent's width and 40% of its height. Probe 0 starts at 10%
        // across and 0% up, and each later probe steps 20% further along both axes.
        for (int i = 0; i < 4; ++i) {
            const double x = extent.minX + extent.Width() * (0.1 + 0.2 * i);
            const double y = extent.minY + extent.Height() * (0.2 * i);
            probes.emplace_back(x, y, x + extent.Width() * 0.3, y + extent.Height() * 0.4);
        }
        std::vector<std::vector<long>> withoutIndex;
        for (const ERectangle& probe : probes) {
            std::vector<long> expected;
            for (long id = 1; id <= count; ++id) {
                std::unique_ptr<EShape> shape = table->GetShape(id);
                if (shape && !shape->IsEmpty() && shape->GetExtent().Intersects(probe)) {
                    expected.push_back(id);
                }
            }
            auto found =
                table->SearchByShape(probe, EFeatureTable::kExtentOverlap, true, "", nullptr);
            EXPECT_EQ(Ids(*found), expected) << "kind " << kind;
            auto near =
                table->SearchWithinDistance(probe.Center(), extent.Width() * 0.1, "", nullptr);
            withoutIndex.push_back(Ids(*near));
        }
        EXPECT_FALSE(table->HasSpatialIndex());
        // false is passed here, and the next check expects the index files to exist afterwards.
        ASSERT_TRUE(table->BuildSpatialIndex(false)) << "kind " << kind;
        EXPECT_TRUE(BinIndex::IndexExists(table->GetFeatureSet()->IndexPath()));
        auto reopened = Open(kind);
        ASSERT_TRUE(reopened->HasSpatialIndex());
        for (std::size_t i = 0; i < probes.size(); ++i) {
            auto near = reopened->SearchWithinDistance(probes[i].Center(), extent.Width() * 0.1, "",
                                                       nullptr);
            EXPECT_EQ(Ids(*near), withoutIndex[i]) << "kind " << kind;
        }
    }
    // After all four kinds, the four index files named here sit beside the copied drawing.
    const std::vector<std::string> indexFiles = {"plan.abn", "plan.abx", "plan.pbn", "plan.pbx"};
    for (const std::string& name : indexFiles) {
        EXPECT_TRUE(std::filesystem::exists(folder.path() / name)) << name;
    }
}

// An index older than its drawing, or one cut short, is not used, and BuildSpatialIndex(false)
// makes a usable one again.
TEST_F(RealDrawing, StaleAndDamagedIndexFilesAreRebuilt) {
    {
        auto table = Open(kCadLines);
        ASSERT_TRUE(table->BuildSpatialIndex(true));
    }
    const std::filesystem::path index = folder.path() / "plan.abn";
    const std::filesystem::path drawing = folder.path() / "plan.dxf";
    // The drawing changed after the index was written.
    std::filesystem::last_write_time(
        index, std::filesystem::last_write_time(drawing) - std::chrono::seconds(10));
    {
        auto table = Open(kCadLines);
        EXPECT_FALSE(table->HasSpatialIndex());
        ASSERT_TRUE(table->BuildSpatialIndex(false));
        EXPECT_TRUE(table->HasSpatialIndex());
    }
    // The index file is cut to 20 bytes.
    std::filesystem::resize_file(index, 20);
    auto table = Open(kCadLines);
    EXPECT_FALSE(table->HasSpatialIndex());
    // With no usable index, every record comes back as a spatial candidate.
    RecNumSet set(table->GetNumRecords(), true);
    EXPECT_EQ(table->SpatialCandidates(ERectangle(0, 0, 1, 1), set), table->GetNumRecords());
    ASSERT_TRUE(table->BuildSpatialIndex(false));
    EXPECT_TRUE(table->HasSpatialIndex());
}

// Three tables are read at once over two files, in three rounds. Each result must equal what one
// thread alone reads. other.dxf is a copy of plan.dxf, so its line sums match those of plan.dxf.
TEST_F(RealDrawing, TablesLoadAndBuildShapesOnSeveralThreadsAtOnce) {
    std::filesystem::copy_file(folder.path() / "plan.dxf", folder.path() / "other.dxf");
    // What one thread alone reads.
    const auto readAll = [&](const std::string& name, int32_t kind) {
        CadTable table(nullptr, folder.path().string(), name, kind);
        table.Open();
        std::vector<double> sums;
        for (long id = 1; id <= table.GetNumRecords(); ++id) {
            std::unique_ptr<EShape> shape = table.GetShape(id);
            // A feature with no shape adds the corners of a default rectangle, so the positions of
            // the sums stay aligned with the feature ids.
            const ERectangle box = shape ? shape->GetExtent() : ERectangle();
            sums.push_back(box.minX + box.minY + box.maxX + box.maxY);
        }
        return sums;
    };
    const std::vector<double> lines = readAll("plan.dxf", kCadLines);
    const std::vector<double> areas = readAll("plan.dxf", kCadAreas);
    for (int round = 0; round < 3; ++round) {
        std::vector<double> a, b, c;
        std::thread first([&] { a = readAll("plan.dxf", kCadLines); });
        std::thread second([&] { b = readAll("plan.dxf", kCadAreas); });
        std::thread third([&] { c = readAll("other.dxf", kCadLines); });
        first.join();
        second.join();
        third.join();
        EXPECT_EQ(a, lines);
        EXPECT_EQ(b, areas);
        EXPECT_EQ(c, lines);
    }
}

}  // namespace
}  // namespace draftsrc
