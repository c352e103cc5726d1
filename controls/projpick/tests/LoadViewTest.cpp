/*
 * Tests LoadView, which reads the project file into the collection of definitions and the list
 * rows and sets the list's style. The cases cover the create-new row placed first, the View number
 * mapped to a style, and how NumDefs is parsed and bounded. They also cover missing or repeated
 * sections and the 79-character limit on values read.
 */
#include "controls/projpick/tests/ChooserFixture.h"

namespace tractview::projpick::test {
namespace {

using LoadView = ChooserTest;

TEST_F(LoadView, ListsEveryDefinitionAfterTheCreateNewRow) {
    loadFile(threeDefinitions());

    const DefinitionList* list = control()->ListView1();
    ASSERT_EQ(list->rowCount(), 4);
    // Row 0 is the create-new row, with no definition behind it; definitions start at row 1.
    EXPECT_EQ(list->rowKey(0), "createNew");
    EXPECT_EQ(list->rowText(0), "Create a new Database Definition");
    EXPECT_EQ(list->rowDefinition(0), nullptr);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Alaska", "Conus", "Test"}));
    EXPECT_EQ(list->rowKey(2), "Conus");
    EXPECT_EQ(list->rowPath(2), stored(path("conus.db")));
    EXPECT_EQ(list->rowDescription(2), "Lower 48");

    const DbDefBag& bag = control()->definitions();
    ASSERT_EQ(bag.Count(), 3u);
    EXPECT_EQ(bag.Item("Test").DbPath, "test.db");
    // Rows point at the collection's own definitions.
    EXPECT_EQ(list->rowDefinition(3), &bag.Item("Test"));
    EXPECT_TRUE(control()->DbPath().empty());
    EXPECT_TRUE(control()->ProjectName().empty());
}

TEST_F(LoadView, SetsTheStyleFromTheViewKey) {
    struct Case {
        const char* view;  // nullptr: no View key
        ViewStyle expected;
    };
    // Only 0 to 3 select a style. A missing, empty or other value leaves a fresh list's large
    // icons.
    const Case cases[] = {
        {nullptr, ViewStyle::LargeIcons}, {"", ViewStyle::LargeIcons},
        {"0", ViewStyle::LargeIcons},     {"1", ViewStyle::SmallIcons},
        {"2", ViewStyle::List},           {"3", ViewStyle::Details},
        {"5", ViewStyle::LargeIcons},     {"details", ViewStyle::LargeIcons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view ? c.view : "(missing)");
        // Each case gets a new window, since an unknown value keeps whatever style came before.
        frmMdbSelect host;
        QartoSelectProj& chooser = *host.control();
        chooser.setIniFile(qopPath());
        writeFile(qopPath(), std::string("[Project]\nNumDefs=0\n") +
                                 (c.view ? "View=" + std::string(c.view) : ""));
        chooser.LoadView();
        EXPECT_EQ(chooser.ListView1()->viewStyle(), c.expected);
        const bool details = c.expected == ViewStyle::Details;
        // Details shows in a tree view and the other styles do not.
        EXPECT_EQ(chooser.ListView1()->activeView()->inherits("QTreeView"), details);
    }
}

TEST_F(LoadView, AnUnknownViewLeavesTheStyleAsItWas) {
    loadFile(threeDefinitions("2"));
    ASSERT_EQ(control()->ListView1()->viewStyle(), ViewStyle::List);

    loadFile(threeDefinitions("5"));
    EXPECT_EQ(control()->ListView1()->viewStyle(), ViewStyle::List);
    EXPECT_EQ(rowTexts().size(), 3u) << "loading again replaces the rows";
}

TEST_F(LoadView, ReadsTheCountAsAnIntegerWithinBounds) {
    struct Case {
        const char* numDefs;
        size_t expectedRows;
    };
    // NumDefs is read as a leading integer: " 2" and "2 definitions" give 2, text or a negative
    // gives 0, and a huge number is limited to 32767. Each count beyond the two written sections
    // adds an empty row.
    const Case cases[] = {
        {"2", 2},  {" 2", 2}, {"2 definitions", 2},
        {"+1", 1}, {"", 0},   {"none", 0},
        {"-3", 0}, {"0", 0},  {"999999999999999999999", 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numDefs);
        loadFile(std::string("[Project]\nNumDefs=") + c.numDefs +
                 "\n[Definition1]\nName=One\n[Definition2]\nName=Two\n");
        EXPECT_EQ(control()->definitions().Count(), c.expectedRows);
        EXPECT_EQ(rowTexts().size(), c.expectedRows);
    }
}

TEST_F(LoadView, MissingSectionsGiveEmptyRowsAndRepeatedNamesAreKept) {
    loadFile(
        "[Project]\nNumDefs=4\n"
        "[Definition1]\nName=Alaska\nDatabasePath=a.db\n"
        "[Definition2]\nName=Alaska\nDatabasePath=b.db\n"
        "[Definition3]\nName=Conus\nDatabasePath=c.db\n");

    // Section 4 is missing, so its row has an empty name. Both Alaska rows are kept, though only
    // the first holds the key.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Alaska", "Alaska", "Conus", ""}));
    const DbDefBag& bag = control()->definitions();
    ASSERT_EQ(bag.Count(), 4u);
    // Key lookup finds the first Alaska, and name lookup finds the last.
    EXPECT_EQ(bag.Item("Alaska").DbPath, "a.db");
    EXPECT_EQ(bag.GetDefByName("Alaska")->DbPath, "b.db");
    // Row 2's definition is the second Alaska, which has no key.
    EXPECT_EQ(control()->ListView1()->rowDefinition(2)->DbPath, "b.db");

    // Nothing read is lost when the file is written again.
    control()->ReWriteQop();
    control()->LoadView();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Alaska", "Alaska", "Conus", ""}));
}

TEST_F(LoadView, WithoutAProjectFileListsNothing) {
    // An empty project path lists no rows and leaves the default style.
    control()->setIniFile("");
    control()->LoadView();
    EXPECT_TRUE(rowTexts().empty());
    EXPECT_EQ(control()->ListView1()->viewStyle(), ViewStyle::LargeIcons);
    EXPECT_EQ(control()->GetIniString("Project", "NumDefs"), "");
}

TEST_F(LoadView, ValuesAreReadAsAt79CharactersAtMost) {
    const std::string longValue(100, 'x');
    // Both the name read by LoadView and GetIniString cut values to 79 characters.
    loadFile("[Project]\r\nDataPath=" + longValue + "\r\nView=2\r\nNumDefs=1\r\n" +
             "[Definition1]\r\nName=" + longValue + "\r\n");
    EXPECT_EQ(rowTexts(), std::vector<std::string>{longValue.substr(0, 79)});

    EXPECT_EQ(control()->GetIniString("Project", "DataPath"), longValue.substr(0, 79));
    // Section and key names match regardless of case.
    EXPECT_EQ(control()->GetIniString("project", "VIEW"), "2");
    EXPECT_EQ(control()->GetIniString("Project", "Missing"), "");
    // A missing section or key reads as empty.
    EXPECT_EQ(control()->GetIniString("Nowhere", "View"), "");
}

}  // namespace
}  // namespace tractview::projpick::test
