// A program folder made by a test: project file, a project database from SQL
// text, and small shapefiles and an image under data/.
#pragma once

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <string>

#include "platform/ui/RecordingUiService.h"

namespace tractview::core::test {

// The tables of a project database, without rows.
extern const char* const kSchema;

// Field-complete LayerInfo insert: LayerId, LayerName, DisplayOrder, ShapeFile,
// SymbolType and the columns given as "Column=value" pairs.
std::string layerInsert(int id, const std::string& name, int order, const std::string& shapeFile,
                        int symbolType, const std::string& moreColumns = {},
                        const std::string& moreValues = {});

class ProjectTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The program folder (a file-system path) and its stored form with a trailing "\".
    std::string dir() const;
    std::string storedDir() const { return dir() + "\\"; }

    void writeFile(const std::string& relative, const std::string& text) const;
    void writeQop(const std::string& projectSection) const;
    // Builds dir/<name> from SQL text.
    void makeDatabase(const std::string& sql, const std::string& name = "project.db") const;
    // data/pts (VAL 10, 20, 30; KIND a, b, a), data/lines (VAL), data/polys (VAL 10, 20, 30),
    // data/img.tif.
    void writeData() const;

    ui::RecordingUiService ui_;

  private:
    QTemporaryDir temp_;
    std::unique_ptr<ui::ScopedUiService> scoped_;
};

}  // namespace tractview::core::test
