/*
 * Checks the SQL text helpers. toSqliteDialect should rewrite double-quoted text as single-quoted
 * text. quoteIdentifier and quoteText should wrap a name or a text in its own kind of quote.
 * sameName should compare names without regard to case.
 */
#include "platform/projectdb/SqlText.h"

#include <gtest/gtest.h>

namespace tractview::projectdb {
namespace {

TEST(SqlTextTest, DoubleQuotedTextBecomesSingleQuoted) {
    struct Case {
        const char* written;
        const char* run;
    };
    // Each case gives the input and then the expected output. A single quote inside moved text is
    // doubled, so "it's" becomes 'it''s'. A doubled double quote collapses to one. Text already in
    // single quotes or square brackets is left alone. An unclosed quote is left exactly as
    // written.
    const Case cases[] = {
        {"select html from layerinfo where layername=\"SHCU-01\"",
         "select html from layerinfo where layername='SHCU-01'"},
        {"where a=\"it's\"", "where a='it''s'"},
        {"where a=\"say \"\"hi\"\"\"", "where a='say \"hi\"'"},
        {"where a=\"\"", "where a=''"},
        {"where a='keep \"this\"' and b=\"x\"", "where a='keep \"this\"' and b='x'"},
        {"where a='it''s \"' and b=\"y\"", "where a='it''s \"' and b='y'"},
        {"select * from t where [Odd \"name\"] IN ('A','B')",
         "select * from t where [Odd \"name\"] IN ('A','B')"},
        {"Select distinct * From ViewInfo Where ParentViewId = 2",
         "Select distinct * From ViewInfo Where ParentViewId = 2"},
        {"where a=\"open", "where a=\"open"},
        {"where a='open \"x\"", "where a='open \"x\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toSqliteDialect(c.written), c.run) << c.written;
    }
}

TEST(SqlTextTest, QuotesNamesAndTexts) {
    EXPECT_EQ(quoteIdentifier("States \"2\""), "\"States \"\"2\"\"\"");
    // Embedded quotes are doubled inside the delimiters, while backslashes pass through unchanged.
    EXPECT_EQ(quoteText("C:\\data\\o'brien"), "'C:\\data\\o''brien'");
    EXPECT_TRUE(sameName("LayerInfo", "LAYERINFO"));
    EXPECT_FALSE(sameName("LayerInfo", "LayerInfos"));
}

}  // namespace
}  // namespace tractview::projectdb
