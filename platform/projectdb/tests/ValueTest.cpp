/*
 * Checks how a Value of each kind reads as text, as an integer and as yes/no. A null value answers
 * empty text and nullopt. Text that is not a number throws DatabaseError.
 */
#include "platform/projectdb/Value.h"

#include <gtest/gtest.h>

#include "platform/projectdb/DatabaseError.h"

namespace tractview::projectdb {
namespace {

TEST(ValueTest, ReadsEachKindAsTextNumberAndYesNo) {
    struct Case {
        Value value;
        std::string text;
        std::optional<std::int64_t> integer;
        std::optional<bool> boolean;
    };
    // Surrounding blanks, as in " 42 ", still read as a number. Words such as "YES" and "false"
    // read as yes/no but not as integers. A double such as 0.1 is truthy even though it rounds to
    // 0.
    const Case cases[] = {
        {Value(), "", std::nullopt, std::nullopt},
        {Value(std::int64_t{-1}), "-1", -1, true},
        {Value(std::int64_t{0}), "0", 0, false},
        {Value(2.5), "2.5", 2, true},  // halves round to even
        {Value(3.5), "3.5", 4, true},
        {Value(1.0), "1", 1, true},
        {Value(0.1), "0.1", 0, true},
        {Value(std::string(" 42 ")), " 42 ", 42, true},
        {Value(std::string("7.5")), "7.5", 8, true},
        {Value(std::string("YES")), "YES", std::nullopt, true},
        {Value(std::string("false")), "false", std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.text(), c.text);
        // A case with no expected integer expects a throw, except for the null value. There
        // integer() itself answers nullopt, so "YES" throws while Value() does not.
        if (c.integer || c.value.isNull()) {
            EXPECT_EQ(c.value.integer(), c.integer) << c.text;
        } else {
            EXPECT_THROW(c.value.integer(), DatabaseError) << c.text;
        }
        EXPECT_EQ(c.value.boolean(), c.boolean) << c.text;
    }
}

TEST(ValueTest, TextThatIsNoNumberIsATypeMismatch) {
    for (const char* text : {"", "abc", "12abc", "1,5"}) {
        const Value value{std::string(text)};
        EXPECT_THROW(value.number(), DatabaseError) << text;
        EXPECT_THROW(value.integer(), DatabaseError) << text;
        EXPECT_THROW(value.boolean(), DatabaseError) << text;
    }
    // A finite double far outside the 64-bit integer range cannot be turned into an integer.
    EXPECT_THROW(Value(1e300).integer(), DatabaseError);
}

}  // namespace
}  // namespace tractview::projectdb
