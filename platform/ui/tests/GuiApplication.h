// A QApplication for the length of one test (tests run offscreen).
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace tractview::ui::test {

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "ui-tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

}  // namespace tractview::ui::test
