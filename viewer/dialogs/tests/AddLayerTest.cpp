// File > Add Layer... and Remove Layer: layers for one session, next to the project's.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "viewer/dialogs/frmAddLayer.h"
#include "viewer/dialogs/tests/QueryFixture.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/DataSourceFixtures.h"

namespace tractview::dialogs::test {
namespace {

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
        projectBytes_ = fileBytes(dir() + "/project.db");
        ASSERT_FALSE(projectBytes_.isEmpty());
    }

    // Fills the dialog for a file of the given kind (index of the kind box) and presses OK.
    std::string addFile(int kind, const std::string& file, int drawingKind = 0) {
        frmAddLayer dialog(*window_);
        dialog.cmbKind->setCurrentIndex(kind);
        dialog.cmbDrawingKind->setCurrentIndex(drawingKind);
        dialog.txtFile->setText(QString::fromStdString(file));
        dialog.cmdOK_Click();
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
    std::vector<Case> cases = {
        {0, dir() + "/data/polys.shp", "polys (2)", 0},  // "Polys" is the project's
        {1, dir() + "/data/img.tif", "img", 1},
    };
    const QString drawing = mapcomponent::test::realDrawing();
    mapcomponent::test::PluginRegistry plugins;
    if (!drawing.isEmpty()) {
        ASSERT_TRUE(QFile::copy(drawing, QString::fromStdString(dir() + "/usa.dxf")));
        ASSERT_TRUE(plugins.add("libdraftsrc.so")) << plugins.error().toStdString();
        cases.push_back({2, dir() + "/usa.dxf", "usa", 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(addFile(c.kind, c.file), c.name);
        const auto layer = window_->MapArea()->Layers().item(0);
        EXPECT_EQ(layer->Name().toStdString(), c.name);
        EXPECT_EQ(layer->LayerType(), c.layerType);
        EXPECT_TRUE(layer->Visible());
        EXPECT_FALSE(layer->extent().isEmpty());
        const core::ThemePtr theme = window_->Themes.item(c.name);
        EXPECT_TRUE(theme->Added);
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
        ui_.answerMessage(ui::Answer::Ok);
        EXPECT_EQ(addFile(kind, file), "");
        ASSERT_FALSE(ui_.messages().empty());
        EXPECT_EQ(ui_.messages().back().icon, ui::Icon::Critical);
    }
    EXPECT_EQ(window_->MapArea()->Layers().count(), before);
}

TEST_F(AddLayerTest, RemoveLayerTakesOnlyAddedLayersAway) {
    const int before = window_->MapArea()->Layers().count();
    ASSERT_EQ(addFile(0, dir() + "/data/lines.shp"), "lines (2)");
    window_->ActivateLayer("Lines");
    ui_.answerMessage(ui::Answer::Ok);
    emit window_->actionRequested("removelayer");
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_NE(ui_.messages().back().text.find("belongs to the project"), std::string::npos);
    EXPECT_NE(window_->Themes.find("Lines"), nullptr);

    window_->ActivateLayer("lines (2)");
    emit window_->actionRequested("removelayer");
    EXPECT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(window_->Themes.find("lines (2)"), nullptr);
    EXPECT_EQ(window_->MapArea()->Layers().item("lines (2)"), nullptr);
    EXPECT_EQ(window_->MapArea()->Layers().count(), before);
    EXPECT_EQ(fileBytes(dir() + "/project.db"), projectBytes_);
}

}  // namespace
}  // namespace tractview::dialogs::test
