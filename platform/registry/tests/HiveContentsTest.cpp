#include "platform/registry/HiveContents.h"

#include <gtest/gtest.h>

#include "platform/registry/RegistryError.h"

namespace tractview::registry {
namespace {

TEST(HiveContentsTest, WritesTheDocumentedFormat) {
    HiveContents contents;
    HiveContents::setValue(contents.createKey("Software\\Korvath\\Vantor 2\\Data Sources"), "Cad",
                           "draftsrc.dll");
    EXPECT_EQ(contents.serialise(),
              "tractview-registry-hive 1\n"
              "key \"Software\"\n"
              "key \"Software\\\\Korvath\"\n"
              "key \"Software\\\\Korvath\\\\Vantor 2\"\n"
              "key \"Software\\\\Korvath\\\\Vantor 2\\\\Data Sources\"\n"
              "value \"Cad\" \"draftsrc.dll\"\n");
}

TEST(HiveContentsTest, EveryByteSurvivesARoundTrip) {
    const std::string awkward[] = {
        "",
        "C:\\Program Files\\\"quoted\"\\",
        "line one\r\nline two\ttabbed",
        std::string("nul\0inside\x01\x1f\x7f", 13),
        "caf\xC3\xA9 \xE2\x82\xAC",
        "ends in backslash\\",
    };
    HiveContents contents;
    for (const std::string& text : awkward) {
        HiveContents::setValue(contents.createKey("Keys\\" + text + "x"), text + "name", text);
    }
    HiveContents reread = HiveContents::parse(contents.serialise());
    for (const std::string& text : awkward) {
        const RegistryKeyData* key = reread.findKey("Keys\\" + text + "x");
        ASSERT_NE(key, nullptr) << text;
        const RegistryValue* value = HiveContents::findValue(*key, text + "name");
        ASSERT_NE(value, nullptr) << text;
        EXPECT_EQ(value->data, text);
    }
    EXPECT_EQ(reread.serialise(), contents.serialise());
}

TEST(HiveContentsTest, KeysMatchWithoutCaseAndKeepTheirFirstSpelling) {
    HiveContents contents;
    contents.createKey("Software\\Korvath");
    RegistryKeyData& made = contents.createKey("\\SOFTWARE\\\\korvath\\Attribute Tables\\");
    EXPECT_EQ(made.path, "Software\\Korvath\\Attribute Tables");
    ASSERT_NE(contents.findKey("software\\KORVATH\\attribute tables"), nullptr);
    EXPECT_EQ(contents.findKey("Software\\Korvath\\Attribute"), nullptr);
    ASSERT_NE(contents.findKey(""), nullptr) << "the root always exists";

    EXPECT_TRUE(HiveContents::setValue(made, "LinkTab", "a"));
    EXPECT_TRUE(HiveContents::setValue(made, "linktab", "b"));
    EXPECT_FALSE(HiveContents::setValue(made, "LINKTAB", "b"));
    ASSERT_EQ(made.values.size(), 1u);
    EXPECT_EQ(made.values[0], (RegistryValue{"LinkTab", "b"}));
    EXPECT_FALSE(HiveContents::removeValue(made, "other"));
    EXPECT_TRUE(HiveContents::removeValue(made, "linkTAB"));
    EXPECT_TRUE(made.values.empty());
}

TEST(HiveContentsTest, ReadsCommentsBlankLinesAndCrLf) {
    HiveContents contents = HiveContents::parse(
        "tractview-registry-hive 1\r\n"
        "# written by hand\r\n"
        "\r\n"
        "key \"A\\\\B\"\r\n"
        "  value  \"v\"\t\"d\"  \r\n");
    const RegistryKeyData* key = contents.findKey("a\\b");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(contents.findKey("A"), nullptr) << "a listed key implies its parents";
    EXPECT_EQ(key->values, (std::vector<RegistryValue>{{"v", "d"}}));
}

TEST(HiveContentsTest, DamagedTextIsRefused) {
    const std::string header = "tractview-registry-hive 1\n";
    const std::string cases[] = {
        "",
        "\n",
        "some other file\n",
        "tractview-registry-hive\n",
        "tractview-registry-hive 2\n",
        "tractview-registry-hive 1 extra\n",
        header + "value \"a\" \"b\"\n",
        header + "key \"A\"\nvalue \"a\"\n",
        header + "key \"A\"\nvalue \"a\" \"b\" \"c\"\n",
        header + "key \"A\n",
        header + "key \"A\\\"\n",
        header + "key \"A\\q\"\n",
        header + "key \"A\\x4\"\n",
        header + "key \"A\\xZZ\"\n",
        header + "key A\n",
        header + "key \"A\" trailing\n",
        header + "key \"A\"\nkey \"a\"\n",
        header + "key \"A\"\nvalue \"v\" \"1\"\nvalue \"V\" \"2\"\n",
        header + "delete \"A\"\n",
        header + std::string("key \"\0\n", 7),
    };
    for (const std::string& text : cases) {
        EXPECT_THROW(HiveContents::parse(text), DamagedHiveError) << text;
    }
}

}  // namespace
}  // namespace tractview::registry
