// The rules that only DGN drawings meet (linkage and tag fields, cells,
// complexes, line strings), on drawings made in memory.
#include <gtest/gtest.h>

#include "plugins/draftsrc/model/DgnLinkages.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadFeatureRules.h"
#include "plugins/draftsrc/source/CadValues.h"
#include "plugins/draftsrc/tests/CadTestDrawing.h"

namespace draftsrc {
namespace {

using test::DrawingBuilder;
using test::InMemoryTable;

// The table's field names in the order GetFields gives them.
std::vector<std::string> FieldNames(CadTable& table) {
    std::vector<std::string> names;
    for (const ETableField& field : table.GetFields()) {
        names.push_back(field.m_name);
    }
    return names;
}

// Returns the appended line by reference so that the caller can attach linkage data to it.
CadFlatLine& AddLine(DrawingBuilder& drawing, double x0, double y0, double x1, double y1) {
    auto& line = drawing.Append<CadFlatLine>(kCadFlatLine);
    line.start = {x0, y0};
    line.end = {x1, y1};
    return line;
}

// Features 1 and 2 each carry two ODBC linkages and feature 3 carries one Oracle linkage. The
// expected field list holds the fixed fields, then a link and a catalogue field for each
// occurrence of each kind. The second ODBC occurrence gets a " 1" suffix.
TEST(CadDgnRules, LinkagesAddNumberedFieldsAndReadBack) {
    DrawingBuilder drawing(kCadSourceDgn);
    const DgnLinkage twoOdbc[] = {{kDgnLinkOdbc, 7, 1001}, {kDgnLinkOdbc, 8, 1002}};
    const DgnLinkage oneOracle[] = {{kDgnLinkOracle, 3, 55}};
    AddLine(drawing, 0, 0, 1, 1).extra = StoreDgnLinkages(drawing.Arena(), twoOdbc);
    AddLine(drawing, 1, 1, 2, 2).extra = StoreDgnLinkages(drawing.Arena(), twoOdbc);
    AddLine(drawing, 2, 2, 3, 3).extra = StoreDgnLinkages(drawing.Arena(), oneOracle);
    InMemoryTable table(drawing.Take(), kCadLines);

    EXPECT_EQ(
        FieldNames(table.Table()),
        (std::vector<std::string>{"FeatureId", "Shape", "Entity", "Layer", "Level", "Elevation",
                                  "Color", "Linetype", "Linewidth", "Style", "Text", "LineId",
                                  "FontId", "MsLink-ODBC", "MsCtlg-ODBC", "MsLink-ODBC 1",
                                  "MsCtlg-ODBC 1", "MsLink-Oracle", "MsCtlg-Oracle"}));
    // Only feature 3 has an Oracle linkage with link number 55.
    auto records = table.Table().CreateRecordSet("[MsLink-Oracle] = 55", nullptr);
    ASSERT_FALSE(records->IsEOF());
    EXPECT_EQ(records->GetPosition(), 3);
    // These are traced on feature 2. "MsLink-ODBC" has an empty rest, so it reads occurrence 0 and
    // gives 1001. The lower-case "mslink-odbc 1" still matches and gives 1002. "MsCtlg-ODBC 1"
    // gives that linkage's entity number, 8. "MsLink-Oracle" matches a name, but feature 2 has no
    // Oracle linkage, so it reads 0.
    const std::pair<const char*, double> values[] = {
        {"MsLink-ODBC", 1001}, {"mslink-odbc 1", 1002}, {"MsCtlg-ODBC 1", 8}, {"MsLink-Oracle", 0}};
    for (const auto& [name, value] : values) {
        EXPECT_EQ(table.Features().NumericValue(2, name), value) << name;
    }
}

TEST(CadDgnRules, TagsBecomeFieldsAndTextFeatures) {
    DrawingBuilder drawing(kCadSourceDgn);
    auto& text = drawing.Append<CadTextRecord>(kCadText);
    text.text = "PIT";
    text.height = 1;
    // Appends a tag after the text, with the value stored in the member its value kind selects.
    const auto addTag = [&](const char* tag, int16_t kind, double number, const char* words) {
        auto& attribute = drawing.Append<CadAttribute>(kCadAttribute);
        attribute.tag = tag;
        attribute.valueKind = kind;
        attribute.height = 1;
        if (kind == kCadValueText) {
            attribute.value.text = words;
        } else if (kind == kCadValueInteger) {
            attribute.value.integer = static_cast<int32_t>(number);
        } else {
            attribute.value.real = number;
        }
        // Real tags get flags 4, text tags get 1 and integer tags get 3. So only Grade has bit 0
        // clear and becomes a feature of its own.
        attribute.flags = kind == kCadValueReal ? 4 : (kind == kCadValueText ? 1 : 3);
    };
    addTag("Grade", kCadValueReal, 2.75, nullptr);
    addTag("Owner", kCadValueText, 0, "Crown");
    addTag("Depth", kCadValueInteger, 40, nullptr);
    InMemoryTable table(drawing.Take(), kCadTexts);

    // The text and, of its tags, those whose flags have bit 0 clear.
    ASSERT_EQ(table.Table().GetNumRecords(), 2);
    // Feature 2 is the Grade tag, and its real value renders through "%f" as "2.750000".
    EXPECT_EQ(table.Features().TextValue(2, "Entity"), "Attribute");
    EXPECT_EQ(table.Features().TextValue(2, "Text"), "2.750000");
    ETableField grade, owner, depth;
    ASSERT_TRUE(table.Table().GetFieldDefinition("Grade", grade));
    ASSERT_TRUE(table.Table().GetFieldDefinition("Owner", owner));
    ASSERT_TRUE(table.Table().GetFieldDefinition("Depth", depth));
    EXPECT_EQ(grade.m_type, eFieldTypeDouble);
    EXPECT_EQ(owner.m_type, eFieldTypeFixedText);
    EXPECT_EQ(depth.m_type, eFieldTypeInteger);
    EDBValue value;
    // Feature 1, the text, gives the values of the tags that follow it. Each value takes the type
    // of its field.
    ASSERT_TRUE(table.Table().QueryFeatureValue("Owner", EDBValue::Integer(1), value));
    EXPECT_EQ(value.GetString(), "Crown");
    ASSERT_TRUE(table.Table().QueryFeatureValue("Depth", EDBValue::Integer(1), value));
    EXPECT_EQ(value.GetInteger(), 40);
    // The upper-case name finds the "Grade" tag because tags are compared ignoring case.
    EXPECT_EQ(table.Features().NumericValue(1, "GRADE"), 2.75);
    EXPECT_EQ(table.Features().TextValue(1, "Depth"), "");  // a number is no text
}

// Shows which DGN elements each table kind takes and what their Entity field reads.
TEST(CadDgnRules, CellsComplexesAndLineStringsByTableKind) {
    DrawingBuilder drawing(kCadSourceDgn);
    // 1: a cell holding only a text; 2: a cell holding a line; 3: an empty cell.
    auto& textCell = drawing.Append<CadCell>(kCadCell);
    drawing.AppendComponent<CadTextRecord>(textCell.firstComponent, kCadText).text = "A";
    auto& lineCell = drawing.Append<CadCell>(kCadCell);
    lineCell.origin = {5, 5, 0};
    auto& inner = drawing.AppendComponent<CadFlatLine>(lineCell.firstComponent, kCadFlatLine);
    inner.start = {4, 4};
    inner.end = {6, 7};
    drawing.Append<CadCell>(kCadCell);
    // 4: a complex shape of lines; 5: a complex chain; 6: a complex of circles only.
    auto& shape = drawing.Append<CadComplex>(kCadComplex);
    shape.subtype = kCadComplexShape;
    // The edges run from (0,0) to (1,1) and from (1,0) to (1,2).
    for (int i = 0; i < 2; ++i) {
        auto& edge = drawing.AppendComponent<CadFlatLine>(shape.firstComponent, kCadFlatLine);
        edge.start = {0.0 + i, 0};
        edge.end = {1.0, 1.0 + i};
    }
    auto& chain = drawing.Append<CadComplex>(kCadComplex);
    chain.subtype = kCadComplexChain;
    drawing.AppendComponent<CadFlatLine>(chain.firstComponent, kCadFlatLine);
    auto& circles = drawing.Append<CadComplex>(kCadComplex);
    circles.subtype = kCadComplexShape;
    drawing.AppendComponent<CadFlatCircle>(circles.firstComponent, kCadFlatCircle).radius = 1;
    // 7: a closed line string of four vertices; 8: an open one of three.
    for (int count : {4, 3}) {
        auto& string = drawing.Append<CadFlatLineString>(kCadFlatLineString);
        string.vertexCount = count;
        string.closed = count == 4;
        string.vertices = drawing.Arena().NewArray<CadPoint2>(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            string.vertices[i] = {static_cast<double>(i % 2), static_cast<double>(i / 2)};
        }
    }
    const std::unique_ptr<CadDrawing> built = drawing.Take();
    struct Case {
        int32_t kind;
        std::vector<std::string> entities;
    };
    // The same rules the table load applies, on the one drawing.
    const Case cases[] = {
        {kCadPoints, {"Cell", "Cell"}},
        {kCadLines, {"Cell", "Complex Shape", "Complex Chain", "Line String", "Line String"}},
        {kCadAreas, {"Complex Shape", "Line String"}},  // a line shows no area
        {kCadTexts, {"Cell"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CadFeatureRules rules(*built, c.kind);
        std::vector<std::string> entities;
        for (const CadEntity* e = built->firstEntity; e != nullptr; e = e->next) {
            // Only entities that are both walked for the table kind and accepted by the rules are
            // named, in drawing order.
            if (WalksKind(c.kind, e->kind, true) && rules.BecomesFeature(e)) {
                entities.push_back(FeatureTextValue(*built, e, "Entity"));
            }
        }
        EXPECT_EQ(entities, c.entities);
    }
}

// The expected extent joins the two lines: x from -3 to 11 and y from -1 to 9.
TEST(CadDgnRules, ExtentIsTheUnionOfTheFeatures) {
    DrawingBuilder drawing(kCadSourceDgn);
    AddLine(drawing, -3, 2, 4, 9);
    AddLine(drawing, 10, -1, 11, 0);
    InMemoryTable table(drawing.Take(), kCadLines);
    EXPECT_EQ(table.Table().GetExtent(), ERectangle(-3, -1, 11, 9));
}

}  // namespace
}  // namespace draftsrc
