/*
 * Tests valueForField on four fields of small widths. Each accepted input is checked against the
 * value the field would store. Each refused input must throw a DbaseError whose message begins
 * with the field's name.
 */
#include "platform/dbase/FieldValue.h"

#include <gtest/gtest.h>

#include "platform/dbase/DbaseError.h"

namespace tractview::dbase {
namespace {

// The widths are small so that one character too many is easy to show: six for text, four for
// integers, and seven with two decimals for reals.
const DbaseField kName{"NAME", DbaseFieldType::Text, 6, 0};
const DbaseField kCount{"COUNT", DbaseFieldType::Integer, 4, 0};
const DbaseField kArea{"AREA", DbaseFieldType::Real, 7, 2};
const DbaseField kFound{"FOUND", DbaseFieldType::Date, 10, 0};

TEST(FieldValueTest, ConvertsToTheFieldsKind) {
    struct Case {
        const DbaseField& field;
        DbaseValue given;
        DbaseValue stored;
    };
    // Blank text and null both become null; a whole-valued real, or text such as 30.0, is accepted
    // by the integer field because nothing is lost.
    const Case cases[] = {
        {kName, std::string("Gold"), std::string("Gold")},
        {kName, std::int64_t{42}, std::string("42")},
        {kName, std::string("   "), DbaseValue{}},
        {kName, std::string("Caf\xc3\xa9!"), std::string("Caf\xc3\xa9!")},  // 6 Latin-1 bytes
        {kCount, std::string(" 12 "), std::int64_t{12}},
        {kCount, std::string("+7"), std::int64_t{7}},
        {kCount, std::string("-999"), std::int64_t{-999}},
        {kCount, std::string("30.0"), std::int64_t{30}},
        {kCount, 5.0, std::int64_t{5}},
        {kCount, std::string(""), DbaseValue{}},
        {kArea, std::string("1234.5"), 1234.5},
        {kArea, std::int64_t{3}, 3.0},
        {kArea, std::string("0.125"), 0.125},
        {kFound, std::string("2020-02-29"), std::string("2020-02-29")},
        {kFound, std::string("2020/12/31"), std::string("2020-12-31")},
        {kFound, std::string("19991231"), std::string("1999-12-31")},
        {kFound, DbaseValue{}, DbaseValue{}},
    };
    for (const Case& c : cases) {
        // Every accepted case is measured in Latin-1.
        EXPECT_EQ(valueForField(c.field, c.given, "ISO-8859-1"), c.stored)
            << c.field.name << " given " << toText(c.given);
    }
}

TEST(FieldValueTest, RefusesWhatTheFieldWouldChangeOrCut) {
    struct Case {
        const DbaseField& field;
        DbaseValue given;
        const char* encoding;
    };
    // The first two text cases show that width counts bytes in the code page, not characters.
    // Numbers are refused when they are not of the field's kind, would lose a fraction, or need
    // more characters than the width.
    const Case cases[] = {
        {kName, std::string("Goldfield"), "ISO-8859-1"},        // 9 > 6
        {kName, std::string("Caf\xc3\xa9\xc3\xa9!"), "UTF-8"},  // 8 UTF-8 bytes > 6
        {kName, std::string("\xe2\x82\xac"), "ISO-8859-1"},     // the euro sign has no Latin-1 byte
        {kCount, std::string("abc"), "ISO-8859-1"},
        {kCount, std::string("12abc"), "ISO-8859-1"},
        {kCount, std::string("1.5"), "ISO-8859-1"},
        {kCount, std::string("12345"), "ISO-8859-1"},   // 5 digits > 4
        {kCount, std::string("-1000"), "ISO-8859-1"},   // the sign counts
        {kArea, std::string("12345.5"), "ISO-8859-1"},  // 12345.50 is 8 > 7
        {kArea, std::string("nan"), "ISO-8859-1"},
        {kArea, std::string("1e400"), "ISO-8859-1"},
        {kFound, std::string("2019-02-29"), "ISO-8859-1"},
        {kFound, std::string("2020-13-01"), "ISO-8859-1"},
        {kFound, std::string("31.12.2020"), "ISO-8859-1"},
        {kFound, std::string("2020-1-1"), "ISO-8859-1"},
    };
    for (const Case& c : cases) {
        try {
            valueForField(c.field, c.given, c.encoding);
            ADD_FAILURE() << c.field.name << " took " << toText(c.given);
        } catch (const DbaseError& error) {
            // The message must start with Field, the field's name and a colon, for example "Field
            // COUNT: " in the integer cases.
            EXPECT_TRUE(std::string(error.what()).starts_with("Field " + c.field.name + ": "))
                << error.what();
        }
    }
}

}  // namespace
}  // namespace tractview::dbase
