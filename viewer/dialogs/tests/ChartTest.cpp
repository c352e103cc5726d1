// The chart of a selection: the table the properties dialog builds, its buttons,
// and the chart window's types, legend and printing.
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLegend>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "platform/testsupport/TempFolder.h"
#include "platform/ui/RecordingUiService.h"
#include "viewer/dialogs/ChartTable.h"
#include "viewer/dialogs/frmChart.h"
#include "viewer/dialogs/frmChartProperties.h"
#include "viewer/mapcomponent/GeoDataset.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::dialogs {
namespace {

// Three deposits with two numeric fields and a numeric label field.
class ChartTest : public ::testing::Test {
  protected:
    // Writes three points to a temporary shapefile and wraps feature numbers 0, 1 and 2 in a
    // shared record set. Birch's GRADE is an empty QVariant, so the null value reaches the table
    // tests.
    void SetUp() override {
        mapcomponent::test::ensureApplication();
        const QString folder = QString::fromStdString(temp_.str());
        mapcomponent::test::writeShapefile(
            folder, "sites", wkbPoint,
            {{"SITE", OFTInteger}, {"NAME", OFTString}, {"TONS", OFTReal}, {"GRADE", OFTReal}},
            {{"POINT (0 0)", {7, "Ash", 10.0, 1.5}},
             {"POINT (1 1)", {8, "Birch", 20.0, QVariant()}},
             {"POINT (2 2)", {9, "Cedar", 30.0, 0.5}}});
        // The path is the folder plus the name passed to writeShapefile, so the file must already
        // be written.
        mapcomponent::GeoDataset dataset(folder + "/sites.shp", "sites");
        const auto store = dataset.features();
        // The features are listed in order, so table rows 1 to 3 are Ash, Birch and Cedar.
        records_ =
            std::make_shared<mapcomponent::RecordSet>(store, std::vector<std::uint32_t>{0, 1, 2});
    }

    // Keeps the shapefile alive for each test; the print test also takes its PDF path from it.
    test_support::TempFolder temp_;
    mapcomponent::RecordSetPtr records_;
};

TEST_F(ChartTest, TableHasARowPerRecordAndAColumnPerGroupAfterTheHeaders) {
    // The result is 4 rows, a header row plus one per record, and 3 columns, the label plus the
    // two groups.
    const ChartTable table = buildChartTable(*records_, "Tonnage", {"TONS", "GRADE"}, "SITE");
    ASSERT_EQ(table.size(), 4u);
    for (const auto& row : table) {
        EXPECT_EQ(row.size(), 3u);
    }
    EXPECT_EQ(table[0][0].toString(), "Tonnage");
    EXPECT_EQ(table[0][1].toString(), "TONS");
    EXPECT_EQ(table[0][2].toString(), "GRADE");
    // The label cell holds SITE's value 7 followed by one space.
    EXPECT_EQ(table[1][0].toString(), "7 ");  // the label and a blank
    EXPECT_DOUBLE_EQ(table[1][1].toDouble(), 10);
    // Row 3 is Cedar and column 2 is GRADE, so the cell is 0.5.
    EXPECT_DOUBLE_EQ(table[3][2].toDouble(), 0.5);
    // Birch's GRADE was written as null, so its cell stays invalid rather than reading as 0.
    EXPECT_FALSE(table[2][2].isValid());  // a null value
}

TEST_F(ChartTest, PropertiesEnableTheirButtonsByTheGroupsChosen) {
    frmChartProperties dialog;
    dialog.setRecordset(records_);
    // 4 rows: the header plus three records.
    EXPECT_EQ(dialog.chartRows(), 4);
    EXPECT_FALSE(dialog.cmdAdd()->isEnabled());
    EXPECT_FALSE(dialog.cmdDelete()->isEnabled());
    EXPECT_FALSE(dialog.cmdOk()->isEnabled());
    // Numeric fields (FeatureId among them) are offered as groups; every field but
    // the shape labels, the first chosen.
    QStringList fields;
    for (int i = 0; i < dialog.lstFields()->count(); ++i) {
        fields << dialog.lstFields()->item(i)->text();
    }
    // NAME is a string field, so it is not offered as a group; FeatureId comes first.
    EXPECT_EQ(fields, QStringList({"FeatureId", "SITE", "TONS", "GRADE"}));
    // The 5 choices are the four numeric fields plus NAME.
    EXPECT_EQ(dialog.cboLabelField()->count(), 5);
    EXPECT_EQ(dialog.cboLabelField()->currentText(), "FeatureId");

    std::optional<ChartTable> shown;
    // The lambda captures the table that OK builds, so no chart window is opened here.
    dialog.showChart = [&shown](const ChartTable& table) { shown = table; };
    // In the list checked above, row 2 is TONS and row 3 is GRADE; addGroup takes the current row
    // each time.
    dialog.lstFields()->setCurrentRow(2);
    dialog.addGroup();
    dialog.lstFields()->setCurrentRow(3);
    dialog.addGroup();
    EXPECT_TRUE(dialog.cmdOk()->isEnabled());
    EXPECT_TRUE(dialog.cmdDelete()->isEnabled());
    dialog.cboLabelField()->setCurrentText("NAME");
    dialog.cmdOk()->click();
    ASSERT_TRUE(shown);
    // After OK the title box holds this caption, and it is also the table's top-left header cell.
    EXPECT_EQ(dialog.txtTitle()->text(), "Chart of Selected Records:");
    EXPECT_EQ((*shown)[0][0].toString(), "Chart of Selected Records:");
    EXPECT_EQ((*shown)[0][2].toString(), "GRADE");
    // Row 2 is the second record, Birch, labelled from NAME.
    EXPECT_EQ((*shown)[2][0].toString(), "Birch ");

    // Removing the first group still leaves one, which keeps OK enabled; removing the last
    // disables OK and Delete.
    dialog.lstGroups()->setCurrentRow(0);
    dialog.deleteGroup();
    EXPECT_TRUE(dialog.cmdOk()->isEnabled());
    dialog.lstGroups()->setCurrentRow(0);
    dialog.deleteGroup();
    EXPECT_FALSE(dialog.cmdOk()->isEnabled());
    EXPECT_FALSE(dialog.cmdDelete()->isEnabled());
}

TEST_F(ChartTest, ChartSwitchesTypeAndLegendAndPrintsOnlyWhenAsked) {
    frmChart chart;
    chart.setTable(buildChartTable(*records_, "Tonnage", {"TONS", "GRADE"}, "NAME"));
    EXPECT_EQ(chart.windowTitle(), "Chart");
    // The window opens on code 1, which is the "2D" option in the list below.
    EXPECT_EQ(chart.chartType(), 1);
    EXPECT_EQ(chart.MSChart1()->chart()->title(), "Tonnage");
    EXPECT_EQ(chart.MSChart1()->chart()->series().size(), 1);  // one bar series, two sets
    // Each option text is paired with the chart type code its click sets. Clicking through them in
    // turn checks that every switch keeps the title.
    const std::pair<const char*, int> types[] = {{"3D", 0}, {"Pie", 14}, {"2D", 1}};
    for (const auto& [text, code] : types) {
        QRadioButton* option = chart.option(code);
        EXPECT_EQ(option->text(), text);
        option->click();
        EXPECT_EQ(chart.chartType(), code) << text;
        EXPECT_EQ(chart.MSChart1()->chart()->title(), "Tonnage") << text;
    }
    chart.option(14)->click();
    // As a pie there is one series per group, TONS and GRADE, where the bar chart had one.
    EXPECT_EQ(chart.MSChart1()->chart()->series().size(), 2);  // a ring per group
    EXPECT_TRUE(chart.MSChart1()->chart()->legend()->isVisible());
    chart.chkLegend()->click();
    EXPECT_FALSE(chart.MSChart1()->chart()->legend()->isVisible());

    ui::RecordingUiService ui;
    // While `scoped` lives, print questions go to `ui`.
    const ui::ScopedUiService scoped(ui);
    const std::string pdf = temp_.str("chart.pdf");
    // The answers are used in order. The first print gets no target and writes nothing; the second
    // gets a PDF file target.
    ui.answerPrint(std::nullopt).answerPrint(ui::PrintTarget::pdfFile(pdf));
    chart.print();
    EXPECT_FALSE(std::filesystem::exists(pdf));
    chart.print();
    // The second print wrote a non-empty file.
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
}

}  // namespace
}  // namespace tractview::dialogs
