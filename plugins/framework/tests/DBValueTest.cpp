/*
 * Checks the value type's kind tags, its text and numeric readings and its equality, then the base
 * table's where-clause join, its refusing defaults and its field lookups. One table of Rendering
 * rows drives a single loop, so a new kind or rendering rule needs only a new row. The base table
 * is reached through a local subclass that only fills in the field list.
 */
#include <gtest/gtest.h>

#include "plugins/framework/DBValue.h"
#include "plugins/framework/RecordSet.h"
#include "plugins/framework/Table.h"

namespace {

// One expected reading of a value: its kind, its text, and what it yields when read as a real and
// as an integer.
struct Rendering {
    const char* what;
    EDBValue value;
    EDBValue::Kind kind;
    std::string text;
    double real;
    long integer;
};

TEST(DBValue, KindsRenderAsTextAndNumbers) {
    // Rows trace the rules: a real's decimals fix its text, so 2.675 with none shows "3" while the
    // integer reading truncates to 2 and -7.9 gives -7; 1e300 is too large for an integer and
    // reads as 0; " 12.75" parses past its blank; a blob prints two upper-case hex digits per
    // byte.
    const Rendering cases[] = {
        {"null", EDBValue(), EDBValue::kNull, "", 0.0, 0},
        {"integer", EDBValue::Integer(-42), EDBValue::kInteger, "-42", -42.0, -42},
        {"real with decimals", EDBValue::Real(2.5, 3), EDBValue::kReal, "2.500", 2.5, 2},
        {"real rounded to decimals", EDBValue::Real(2.675, 0), EDBValue::kReal, "3", 2.675, 2},
        {"real without decimals", EDBValue::Real(0.1), EDBValue::kReal, "0.1", 0.1, 0},
        {"negative real truncates", EDBValue::Real(-7.9, 1), EDBValue::kReal, "-7.9", -7.9, -7},
        {"huge real takes exponent form", EDBValue::Real(1e300, 5), EDBValue::kReal, "1e+300",
         1e300, 0},
        {"numeric string", EDBValue::String(" 12.75"), EDBValue::kString, " 12.75", 12.75, 12},
        {"text string", EDBValue::String("abc"), EDBValue::kString, "abc", 0.0, 0},
        {"boolean", EDBValue::Boolean(true), EDBValue::kBoolean, "1", 1.0, 1},
        {"blob", EDBValue::Blob({0x00, 0xAB, 0x7f}), EDBValue::kBlob, "00AB7F", 0.0, 0},
        {"date", EDBValue::Date("20240131"), EDBValue::kDate, "20240131", 20240131.0, 20240131},
    };
    for (const Rendering& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.value.GetKind(), c.kind);
        EXPECT_EQ(c.value.GetString(), c.text);
        EXPECT_DOUBLE_EQ(c.value.GetReal(), c.real);
        EXPECT_EQ(c.value.GetInteger(), c.integer);
    }
    EXPECT_EQ(EDBValue::String("x").GetKind(), 2);  // stored files and peers rely on kind 2
}

TEST(DBValue, EqualityNeedsSameKindAndContent) {
    EXPECT_EQ(EDBValue::Integer(1), EDBValue::Integer(1));
    EXPECT_FALSE(EDBValue::Integer(1) == EDBValue::Boolean(true));
    // The decimal count is part of a real's content, so equal numbers with 1 and 2 decimals
    // differ.
    EXPECT_FALSE(EDBValue::Real(1.0, 1) == EDBValue::Real(1.0, 2));
    EXPECT_EQ(EDBValue(), EDBValue());
    EDBValue value = EDBValue::String("a");
    value.SetNull();
    EXPECT_TRUE(value.IsNull());
}

TEST(Table, JoinWhereClauseWithAnd) {
    EXPECT_EQ(ETable::JoinWhereClauseWithAnd("", ""), "");
    EXPECT_EQ(ETable::JoinWhereClauseWithAnd("A = 1", ""), "A = 1");
    EXPECT_EQ(ETable::JoinWhereClauseWithAnd("", "B = 2"), "B = 2");
    // The OR stays inside its own clause.
    EXPECT_EQ(ETable::JoinWhereClauseWithAnd("A = 1 OR A = 2", "B = 2"),
              "(A = 1 OR A = 2) AND (B = 2)");
}

TEST(Table, DefaultsRefuseAndKeyFieldMustExist) {
    class Plain : public ETable {
      public:
        Plain() : ETable("plain") {
            m_fields = {{"ID", eFieldTypeInteger}, {"Name", eFieldTypeVarText}};
        }
    } table;
    EXPECT_FALSE(table.Open());
    EXPECT_FALSE(table.CanEdit());
    EXPECT_FALSE(table.BuildIndex("ID", true));
    EXPECT_EQ(table.CreateRecordSet("", nullptr), nullptr);
    EXPECT_TRUE(table.GetValue("Name", EDBValue::Integer(1)).IsNull());
    // Field names match without regard to case, so "name" finds the field defined as "Name".
    EXPECT_TRUE(table.ContainsField("name"));
    EXPECT_FALSE(table.SetKeyField("missing"));
    EXPECT_TRUE(table.SetKeyField("id"));
    // SetKeyField keeps the spelling it was given, so the key reads back as "id" rather than the
    // defined "ID".
    EXPECT_EQ(table.GetKeyField(), "id");
    ETableField field;
    ASSERT_TRUE(table.GetFieldDefinition("NAME", field));
    EXPECT_EQ(field.m_type, eFieldTypeVarText);
}

}  // namespace
