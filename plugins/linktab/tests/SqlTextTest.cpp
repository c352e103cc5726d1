// Statement texts and the row cache's rules, without a database.
#include <gtest/gtest.h>

#include "plugins/linktab/RowCache.h"
#include "plugins/linktab/SqlLiteral.h"

namespace {

TEST(SqlLiteralTest, TextIsQuotedWithQuotesDoubled) {
    struct Case {
        EDBValue value;
        const char* literal;
    };
    // Text and dates are wrapped in single quotes with inner quotes doubled, and an empty string
    // becomes ''. Integers stay bare, the real prints its two decimals as "2.50", and true becomes
    // 1.
    const Case cases[] = {
        {EDBValue::String("A"), "'A'"},
        {EDBValue::String("O'Brien"), "'O''Brien'"},
        {EDBValue::String("x' OR '1'='1"), "'x'' OR ''1''=''1'"},
        {EDBValue::String(""), "''"},
        {EDBValue::Date("2024-01-31"), "'2024-01-31'"},
        {EDBValue::Integer(-42), "-42"},
        {EDBValue::Real(2.5, 2), "2.50"},
        {EDBValue::Boolean(true), "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlLiteral(c.value), c.literal) << c.value.GetString();
}

TEST(SqlLiteralTest, IdentifiersAreWrappedInTheSourcesQuote) {
    // The source's quote wraps the name, and a quote inside it is doubled. A blank or empty quote
    // means the source has none, and the name stays bare.
    EXPECT_EQ(QuoteIdentifier("area", "\""), "\"area\"");
    EXPECT_EQ(QuoteIdentifier("a\"b", "\""), "\"a\"\"b\"");
    EXPECT_EQ(QuoteIdentifier("area", "`"), "`area`");
    EXPECT_EQ(QuoteIdentifier("area", " "), "area") << "the source has no quote";
    EXPECT_EQ(QuoteIdentifier("area", ""), "area");
}

// A one-column row holding the given integer.
RowCache::Row RowOf(long value) {
    return {EDBValue::Integer(value)};
}

TEST(RowCacheTest, HoldsOneRowLessThanItsCapacityAndEvictsByAge) {
    RowCache cache;
    // A capacity of 3 keeps at most two rows, evicting the first one added.
    cache.Add("A", RowOf(1), 3);
    cache.Add("B", RowOf(2), 3);
    ASSERT_TRUE(cache.Find("A"));
    // Adding C evicts A even though A was just found, because age counts from when a row was
    // added.
    cache.Add("C", RowOf(3), 3);
    EXPECT_FALSE(cache.Find("A")) << "a hit does not make a row younger";
    ASSERT_TRUE(cache.Find("B"));
    EXPECT_EQ((*cache.Find("C"))[0], EDBValue::Integer(3));
    // Adding a held key again keeps its old row and does not add a second one.
    cache.Add("B", RowOf(20), 3);
    EXPECT_EQ((*cache.Find("B"))[0], EDBValue::Integer(2)) << "a held key is not replaced";
    EXPECT_EQ(cache.GetRowCount(), 2u);
    cache.Clear();
    EXPECT_EQ(cache.GetRowCount(), 0u);
    EXPECT_FALSE(cache.Find("C"));
}

TEST(RowCacheTest, CapacitiesBelowTwoHoldNothing) {
    // With a capacity of 0 or 1 there is no room for any row, so nothing is ever kept.
    for (int capacity : {0, 1}) {
        RowCache cache;
        for (long key = 0; key < 5; ++key)
            cache.Add(std::to_string(key), RowOf(key), capacity);
        EXPECT_EQ(cache.GetRowCount(), 0u) << capacity;
    }
}

}  // namespace
