/*
 * Parses SQL-like where clauses with SqlQuery and evaluates them against three fixed records
 * through a field-lookup callback. Matches returns the ids of the records that satisfy a query, in
 * record order, so expected results read as strings like "13". Tests cover the operators and null
 * handling, malformed input, nesting limits, and the ordered key ids and field names drawn from a
 * parsed clause.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "plugins/framework/SqlQuery.h"
#include "plugins/framework/TextCompare.h"

namespace {

using Record = std::map<std::string, EDBValue>;

// Three sample records; names are matched without regard to case.
const std::vector<Record>& Records() {
    static const std::vector<Record> records = {
        {{"ID", EDBValue::Integer(1)},
         {"NAME", EDBValue::String("Gold Hill")},
         {"TONS", EDBValue::Real(12.5, 1)},
         {"STATE", EDBValue::String("NV  ")},
         {"NOTE", EDBValue()},
         {"Dep Type", EDBValue::String("porphyry")}},
        {{"ID", EDBValue::Integer(2)},
         {"NAME", EDBValue::String("Silver_Creek")},
         {"TONS", EDBValue::Real(300, 0)},
         {"STATE", EDBValue::String("AK")},
         {"NOTE", EDBValue::String("it's")},
         {"Dep Type", EDBValue::String("skarn")}},
        {{"ID", EDBValue::Integer(3)},
         {"NAME", EDBValue::String("gold%mine")},
         {"TONS", EDBValue::String("45")},
         {"STATE", EDBValue::String("NV")},
         {"NOTE", EDBValue::String("")},
         {"Dep Type", EDBValue()}},
    };
    return records;
}

std::string Matches(const SqlQuery& query) {
    std::string ids;
    for (const Record& record : Records()) {
        // The callback finds a field by case-insensitive name and fills the value; returning false
        // tells the query the field does not exist.
        bool match = query.EvaluateExpression([&](const std::string& field, EDBValue& value) {
            for (const auto& [name, v] : record) {
                if (EqualsIgnoreCase(name, field)) {
                    value = v;
                    return true;
                }
            }
            return false;
        });
        if (match)
            ids += std::to_string(record.at("ID").GetInteger());
    }
    return ids;
}

struct ClauseCase {
    const char* clause;
    const char* matches;  // ids of the matching records, in order
};

TEST(SqlQuery, ClausesSelectTheRightRecords) {
    // Record 2 has STATE AK, so in "ID = 1 OR ID = 2 AND STATE = 'NV'" only record 1 passes, which
    // shows AND grouping first; record 3's empty NOTE matches LIKE '%' while record 1's null does
    // not.
    const ClauseCase cases[] = {
        {"ID = 2", "2"},
        {"id <> 2", "13"},
        {"ID != 2", "13"},
        {"TONS > 20", "23"},  // "45" is compared as a number
        {"TONS >= 12.5 AND TONS <= 45", "13"},
        {"TONS < -1", ""},
        {"ID > -1.5e0", "123"},
        {"STATE = 'NV'", "13"},  // trailing blanks of fixed-width text are ignored
        {"name = 'Gold Hill'", "1"},
        {"NAME = 'gold hill'", ""},   // equality respects case
        {"NAME LIKE 'gold%'", "13"},  // LIKE does not
        {"NAME LIKE '%_creek'", "2"},
        {"NAME LIKE 'g_ld%'", "13"},
        {"NAME LIKE '%'", "123"},
        {"NAME NOT LIKE '%hill'", "23"},
        {"NOTE LIKE '%'", "23"},  // null is unknown, not a match
        {"NOTE = 'it''s'", "2"},
        {"NOTE IS NULL", "1"},
        {"NOTE IS NOT NULL", "23"},
        {"NOT NOTE IS NULL", "23"},
        {"NOT (NOTE = 'x')", "23"},  // NOT unknown stays unknown
        {"ID IN (1, 3, 7)", "13"},
        {"STATE NOT IN ('AK')", "13"},
        {"ID BETWEEN 2 AND 3", "23"},
        {"ID NOT BETWEEN 2 AND 3", "1"},
        {"ID = 1 OR ID = 2 AND STATE = 'NV'", "1"},  // AND binds before OR
        {"(ID = 1 OR ID = 2) AND STATE = 'NV'", "1"},
        {"(ID = 2 OR ID = 3) AND NOT STATE = 'AK'", "3"},
        {"\"Dep Type\" = 'skarn'", "2"},
        {"[Dep Type] = 'porphyry'", "1"},
        {"missing = 1", ""},  // an unknown field reads as null
        {"missing IS NULL", "123"},
        {"ID = NULL", ""},
        {"((((ID = 3))))", "3"},
        {"id=1 or id=3", "13"},
    };
    for (const ClauseCase& c : cases) {
        SCOPED_TRACE(c.clause);
        SqlQuery query;
        // ASSERT ends the test at the first clause that fails to parse and reports the parser's
        // message.
        ASSERT_TRUE(query.Parse(c.clause)) << query.GetError();
        EXPECT_EQ(Matches(query), c.matches);
    }
}

TEST(SqlQuery, MalformedClausesAreErrors) {
    const char* const clauses[] = {
        "",
        "   ",
        "ID =",
        "= 3",
        "ID = 'open",
        "(ID = 1",
        "ID = 1)",
        "ID 1",
        "ID = 1 AND",
        "ID IN ()",
        "ID IN (1, 2",
        "ID BETWEEN 1",
        "ID IS 3",
        "NAME LIKE",
        "ID = 1 OR OR ID = 2",
        "[Dep Type = 1",
        "ID = 1 ; DROP TABLE x",
        "ID = - 'a'",
        "AND = 1",
        "ID == 1",
        "NOT",
        "ID",
    };
    for (const char* clause : clauses) {
        SCOPED_TRACE(clause);
        SqlQuery query;
        // Each refusal must also leave an error message and an unparsed query, and an unparsed
        // query matches no record.
        EXPECT_FALSE(query.Parse(clause));
        EXPECT_FALSE(query.GetError().empty());
        EXPECT_FALSE(query.IsParsed());
        EXPECT_EQ(Matches(query), "");
    }
}

TEST(SqlQuery, NestingDepthIsLimited) {
    auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '(') + "ID = 1" +
               std::string(static_cast<std::size_t>(depth), ')');
    };
    SqlQuery query;
    // kMaxDepth - 1 levels of parentheses parse; a hundred thousand levels of parentheses or NOT
    // prefixes are refused.
    EXPECT_TRUE(query.Parse(nested(SqlQuery::kMaxDepth - 1)));
    EXPECT_FALSE(query.Parse(nested(100000)));
    std::string nots;
    for (int i = 0; i < 100000; ++i)
        nots += "NOT ";
    EXPECT_FALSE(query.Parse(nots + "ID = 1"));
    // Long flat chains do not nest.
    std::string chain = "ID = 0";
    for (int i = 0; i < 10000; ++i)
        chain += " OR ID = " + std::to_string(i);
    ASSERT_TRUE(query.Parse(chain));
    EXPECT_EQ(Matches(query), "123");
}

TEST(SqlQuery, OrderedIdsAndFieldNames) {
    SqlQuery query;
    std::vector<long> ids;
    ASSERT_TRUE(query.Parse("FeatureId IN (7, 2, 9)"));
    // The field name matches without regard to case, and the ids keep the IN list's order.
    ASSERT_TRUE(query.GetOrderedIds("featureid", ids));
    EXPECT_EQ(ids, (std::vector<long>{7, 2, 9}));
    // An equality with the literal on the left also yields its single id.
    ASSERT_TRUE(query.Parse("4 = FeatureId"));
    ASSERT_TRUE(query.GetOrderedIds("FeatureId", ids));
    EXPECT_EQ(ids, (std::vector<long>{4}));
    // A range, NOT IN, a non-integer member, another field, a clause joined with AND, and a
    // fractional value all give no id list.
    for (const char* clause : {"FeatureId > 3", "FeatureId NOT IN (1)", "FeatureId IN (1, 'a')",
                               "Other = 3", "FeatureId = 1 AND A = 2", "FeatureId = 1.5"}) {
        SCOPED_TRACE(clause);
        ASSERT_TRUE(query.Parse(clause));
        EXPECT_FALSE(query.GetOrderedIds("FeatureId", ids));
    }
    ASSERT_TRUE(query.Parse("A = 1 AND (b LIKE 'x' OR [c d] IS NULL OR a = b)"));
    // Names come in order of first use, once each without regard to case, so the a after A is
    // dropped; brackets are removed from [c d].
    EXPECT_EQ(query.GetFieldNames(), (std::vector<std::string>{"A", "b", "c d"}));
}

}  // namespace
