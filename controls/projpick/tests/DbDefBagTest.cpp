/*
 * Tests the ordered collection of definitions: adding with an optional key, finding by index, key
 * or name, and removing. It also checks how duplicate keys and repeated names are treated.
 */
#include "controls/projpick/DbDefBag.h"

#include <gtest/gtest.h>

#include <vector>

namespace tractview::projpick {
namespace {

std::vector<std::string> names(const DbDefBag& bag) {
    std::vector<std::string> result;
    for (const DbDef& def : bag) {
        result.push_back(def.dbName);
    }
    return result;
}

TEST(DbDefBag, KeepsOrderAndFindsByIndexAndKey) {
    DbDefBag bag;
    bag.Add("Alaska", "north", "a.db", "Alaska");
    // Add returns a reference to the stored definition, so finding by key and by index can be
    // checked against the same object.
    DbDef& conus = bag.Add("Conus", "lower 48", "c.db", "Conus");
    bag.Add("Test", "", "t.db", "Test");

    EXPECT_EQ(bag.Count(), 3u);
    EXPECT_EQ(names(bag), (std::vector<std::string>{"Alaska", "Conus", "Test"}));
    EXPECT_EQ(&bag.Item("Conus"), &conus);
    EXPECT_EQ(bag.Item(1).DbPath, "c.db");
    EXPECT_EQ(bag.indexOf(&conus), 1u);
    EXPECT_THROW(bag.Item(3), std::out_of_range);
    // Key lookup is case-sensitive, so "conus" is not found.
    EXPECT_THROW(bag.Item("conus"), std::out_of_range);

    bag.Remove("Alaska");
    EXPECT_EQ(names(bag), (std::vector<std::string>{"Conus", "Test"}));
    // Removing an earlier item must not move the others, or references such as conus would dangle.
    EXPECT_EQ(&bag.Item("Conus"), &conus) << "a definition keeps its address";
    bag.Remove(1);
    EXPECT_EQ(names(bag), (std::vector<std::string>{"Conus"}));
    EXPECT_FALSE(bag.containsKey("Test"));
    EXPECT_EQ(bag.indexOf(nullptr), std::nullopt);
}

TEST(DbDefBag, RefusesATakenKeyButFilesAnyNumberWithoutKey) {
    DbDefBag bag;
    bag.Add("Alaska", "", "a.db", "Alaska");
    // A taken key throws and adds nothing.
    EXPECT_THROW(bag.Add("Alaska", "", "other.db", "Alaska"), DuplicateKey);
    EXPECT_EQ(bag.Count(), 1u);

    // An empty key adds without registering any key, so a name may repeat and empty definitions
    // are accepted.
    bag.Add("Alaska", "", "second.db", "");
    bag.Add("", "", "", "");
    EXPECT_EQ(bag.Count(), 3u);
    EXPECT_FALSE(bag.containsKey(""));
    // The key still leads to the first Alaska.
    EXPECT_EQ(bag.Item("Alaska").DbPath, "a.db");
}

TEST(DbDefBag, GetDefByNameAnswersTheLastExactMatch) {
    DbDefBag bag;
    bag.Add("Alaska", "", "first.db", "Alaska");
    bag.Add("Conus", "", "c.db", "Conus");
    bag.Add("Alaska", "", "last.db", "");

    ASSERT_NE(bag.GetDefByName("Alaska"), nullptr);
    EXPECT_EQ(bag.GetDefByName("Alaska")->DbPath, "last.db");
    EXPECT_EQ(bag.GetDefByName("ALASKA"), nullptr);
    EXPECT_EQ(bag.GetDefByName("Alask"), nullptr);
}

}  // namespace
}  // namespace tractview::projpick
