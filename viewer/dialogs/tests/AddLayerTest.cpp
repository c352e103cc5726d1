// File > Add Layer... and Remove Layer: layers for one session, next to the project's.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <optional>

#include "viewer/dialogs/frmAddLayer.h"
#include "viewer/dialogs/tests/QueryFixture.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/DataSourceFixtures.h"

namespace tractview::dialogs::test {
namespace {

// A missing or unreadable file gives empty bytes, which SetUp's ASSERT treats as a failure.
QByteArray fileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AddLayerTest : public QueryWindowTest {
  protected:
    void SetUp() override {
        QueryWindowTest::SetUp();
        window_ = loadSmallProject();
        attachAddLayer(*window_);
        // A snapshot of project.db after loading; each test ends by comparing the file with it, so
        // adding or removing session layers must not write to the project.
        projectBytes_ = fileBytes(dir() + "/project.db");
        ASSERT_FALSE(projectBytes_.isEmpty());
    }

    // Fills the dialog for a file of the given kind (index of the kind box) and presses OK;
    // for a drawing, `readWhole` is the check box (unset: left as the dialog shows it).
    std::string addFile(int kind, const std::string& file, int drawingKind = 0,
                        std::optional<bool> readWhole = std::nullopt) {
        // A fresh dialog for each call; the drawing kind is set even for other kinds of file.
        frmAddLayer dialog(*window_);
        dialog.cmbKind->setCurrentIndex(kind);
        dialog.cmbDrawingKind->setCurrentIndex(drawingKind);
        if (readWhole) {
            dialog.chkReadWhole->setChecked(*readWhole);
        }
        dialog.txtFile->setText(QString::fromStdString(file));
        dialog.cmdOK_Click();
        // The dialog must accept exactly when it reports an added name.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, !dialog.addedName().empty());
        return dialog.addedName();
    }

    std::unique_ptr<core::frmMain> window_;
    QByteArray projectBytes_;
};

TEST_F(AddLayerTest, EveryKindOfFileGoesOnTopWithADefaultSymbol) {
    const int before = window_->MapArea()->Layers().count();
    struct Case {
        int kind;
        std::string file;
        std::string name;
        int layerType;  // 0 features, 1 image
    };
    // The shapefile's name clashes with the project's "Polys" despite the different case, so it is
    // expected to get " (2)"; the image's name does not clash.
    std::vector<Case> cases = {
        {0, dir() + "/data/polys.shp", "polys (2)", 0},  // "Polys" is the project's
        {1, dir() + "/data/img.tif", "img", 1},
    };
    const QString drawing = mapcomponent::test::realDrawing();
    mapcomponent::test::PluginRegistry plugins;
    // The drawing case runs only when a real drawing file is available, with the plug-in
    // registered for the rest of the test.
    if (!drawing.isEmpty()) {
        ASSERT_TRUE(QFile::copy(drawing, QString::fromStdString(dir() + "/usa.dxf")));
        ASSERT_TRUE(plugins.add("libdraftsrc.so")) << plugins.error().toStdString();
        cases.push_back({2, dir() + "/usa.dxf", "usa", 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(addFile(c.kind, c.file), c.name);
        // Each added layer is expected at index 0, the top of the list.
        const auto layer = window_->MapArea()->Layers().item(0);
        EXPECT_EQ(layer->Name().toStdString(), c.name);
        EXPECT_EQ(layer->LayerType(), c.layerType);
        EXPECT_TRUE(layer->Visible());
        EXPECT_FALSE(layer->extent().isEmpty());
        const core::ThemePtr theme = window_->Themes.item(c.name);
        EXPECT_TRUE(theme->Added);
        // Only the drawing, kind 2, is expected to have no file behind it.
        EXPECT_EQ(theme->HasFile, c.kind != 2);
        if (auto* features = layer->asFeatureLayer()) {
            EXPECT_GT(features->Records()->count(), 0);
            EXPECT_FALSE(theme->idFieldNm.empty());
        }
    }
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_EQ(window_->MapArea()->Layers().count(), before + int(cases.size()));
    EXPECT_EQ(fileBytes(dir() + "/project.db"), projectBytes_);
}

TEST_F(AddLayerTest, WhatCannotBeReadIsRefusedWithAReason) {
    const int before = window_->MapArea()->Layers().count();
    const std::pair<int, std::string> cases[] = {
        {0, dir() + "/data/none.shp"},
        {1, dir() + "/data/none.tif"},
        {2, dir() + "/data/none.dxf"},  // no drawing plug-in is registered here
    };
    for (const auto& [kind, file] : cases) {
        SCOPED_TRACE(file);
        // An OK answer is queued for the error box, and each case must have shown a critical
        // message.
        ui_.answerMessage(ui::Answer::Ok);
        EXPECT_EQ(addFile(kind, file), "");
        ASSERT_FALSE(ui_.messages().empty());
        EXPECT_EQ(ui_.messages().back().icon, ui::Icon::Critical);
    }
    EXPECT_EQ(window_->MapArea()->Layers().count(), before);
}

// The check box is the drawing data source's own option: a spline shows only when it is
// on, and the dialog opens the next time as it was left.
TEST_F(AddLayerTest, ReadWholeBoxDecidesHowDrawingsAreRead) {
    mapcomponent::test::PluginRegistry plugins;
    ASSERT_TRUE(plugins.add("libdraftsrc.so")) << plugins.error().toStdString();
    QFile drawing(QString::fromStdString(dir() + "/curve.dxf"));
    ASSERT_TRUE(drawing.open(QIODevice::WriteOnly));
    // A drawing with one line entity and one spline entity, so the feature count tells whether the
    // spline was read.
    drawing.write(
        "0\nSECTION\n2\nENTITIES\n"
        "0\nLINE\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n10\n31\n0\n"
        "0\nSPLINE\n5\nA2\n8\n0\n100\nAcDbSpline\n70\n8\n71\n3\n72\n8\n73\n4\n"
        "40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
        "10\n0\n20\n0\n30\n0\n10\n3\n20\n8\n30\n0\n"
        "10\n7\n20\n-8\n30\n0\n10\n10\n20\n0\n30\n0\n"
        "0\nENDSEC\n0\nEOF\n");
    drawing.close();
    const auto featureCount = [this](const std::string& name) {
        const auto layer = window_->MapArea()->Layers().item(QString::fromStdString(name));
        return layer && layer->asFeatureLayer() ? layer->asFeatureLayer()->Records()->count() : -1;
    };
    EXPECT_FALSE(frmAddLayer(*window_).chkReadWhole->isChecked()) << "off by default";
    const std::string asSpecified = addFile(2, dir() + "/curve.dxf", 0, false);
    // Read as specified, only the line is read: 1 feature; read whole, both: 2.
    EXPECT_EQ(featureCount(asSpecified), 1);
    const std::string whole = addFile(2, dir() + "/curve.dxf", 0, true);
    EXPECT_EQ(featureCount(whole), 2);
    EXPECT_TRUE(frmAddLayer(*window_).chkReadWhole->isChecked()) << "kept for the next time";
    // With the box left alone, the dialog opens as last left (ticked), so the spline is read
    // again.
    EXPECT_EQ(featureCount(addFile(2, dir() + "/curve.dxf")), 2);
    EXPECT_EQ(featureCount(addFile(2, dir() + "/curve.dxf", 0, false)), 1);
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_EQ(fileBytes(dir() + "/project.db"), projectBytes_);
}

TEST_F(AddLayerTest, RemoveLayerTakesOnlyAddedLayersAway) {
    const int before = window_->MapArea()->Layers().count();
    ASSERT_EQ(addFile(0, dir() + "/data/lines.shp"), "lines (2)");
    window_->ActivateLayer("Lines");
    // Removing the project's own layer is refused with a message, and its theme stays.
    ui_.answerMessage(ui::Answer::Ok);
    emit window_->actionRequested("removelayer");
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_NE(ui_.messages().back().text.find("belongs to the project"), std::string::npos);
    EXPECT_NE(window_->Themes.find("Lines"), nullptr);

    window_->ActivateLayer("lines (2)");
    emit window_->actionRequested("removelayer");
    // The message count stays at 1: removing an added layer shows no message, and it leaves both
    // the themes and the map.
    EXPECT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(window_->Themes.find("lines (2)"), nullptr);
    EXPECT_EQ(window_->MapArea()->Layers().item("lines (2)"), nullptr);
    EXPECT_EQ(window_->MapArea()->Layers().count(), before);
    EXPECT_EQ(fileBytes(dir() + "/project.db"), projectBytes_);
}

}  // namespace
}  // namespace tractview::dialogs::test
