// A Qt application, a temporary folder with small dBase tables written byte
// by byte, and every question answered from a script.
#pragma once

#include "controls/fieldpeek/Messages.h"
#include "platform/dbase/tests/DbfFixture.h"
#include "platform/ui/RecordingUiService.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tractview::fieldpeek::test {

using dbase::testing::dbfBytes;
using dbase::testing::FixtureField;
using dbase::testing::FixtureRecord;
using dbase::testing::readBytes;
using dbase::testing::writeBytes;

// A file-system path written the way project files store paths.
inline std::string stored(std::string path) {
    std::ranges::replace(path, '/', '\\');
    return path;
}

class FieldpeekTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { app_ = new QApplication(argc_, argv_); }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }

    void SetUp() override {
        ui_.setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    }
    void TearDown() override {
        EXPECT_EQ(ui_.unusedAnswers(), 0u) << "a scripted answer was never asked for";
    }

    std::filesystem::path path(const std::string& name) const { return folder_ / name; }
    std::string folder() const { return folder_.path().string(); }
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        writeBytes(path(name), bytes);
        return path(name);
    }

    // The message boxes asked so far, as (text, icon, buttons).
    std::vector<ui::MessageBoxRequest> messages() const { return ui_.messages(); }
    static ui::MessageBoxRequest message(std::string text, ui::Icon icon = ui::Icon::None,
                                         ui::Buttons buttons = ui::Buttons::Ok) {
        return {std::move(text), kMessageTitle, icon, buttons, ui::DefaultButton::First};
    }

    ui::RecordingUiService ui_;
    ui::ScopedUiService installed_{ui_};
    dbase::testing::TempFolder folder_;

  private:
    static inline int argc_ = 1;
    static inline char name_[16] = "fieldpeek-tests";
    static inline char* argv_[2] = {name_, nullptr};
    static inline QApplication* app_ = nullptr;
};

}  // namespace tractview::fieldpeek::test
