// A chooser hosted in its start-up window over a project file in a temporary
// folder, with every question answered from a script.
#pragma once

#include "controls/projpick/frmMdbSelect.h"
#include "platform/ui/RecordingUiService.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace tractview::projpick::test {

// Binary mode keeps the \r\n line ends of the project texts unchanged on disk. The temporary
// stream is flushed and closed at the end of the statement.
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads in binary mode so comparisons with expected bytes see every \r exactly.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A file-system path written the way project files store paths.
inline std::string stored(std::string path) {
    // For example, /tmp/x/alaska.db becomes \tmp\x\alaska.db.
    std::ranges::replace(path, '/', '\\');
    return path;
}

class ChooserTest : public ::testing::Test {
  protected:
    // One application object serves every test in the suite, because widgets cannot be made
    // without one. argc_ and argv_ are static because QApplication keeps a reference to argc for
    // its whole life.
    static void SetUpTestSuite() { app_ = new QApplication(argc_, argv_); }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }

    // Each test gets a fresh window whose chooser points at a project file in the temporary
    // folder. The file itself is written later by the test.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Whatever the recording service reports as a failure becomes a gtest failure of the
        // running test.
        ui_.setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        host_ = std::make_unique<frmMdbSelect>();
        control()->setIniFile(qopPath());
    }
    // Destroys the window while the application and the installed service still exist.
    void TearDown() override { host_.reset(); }

    std::string path(const std::string& name) const {
        return (dir_.path() + "/").toStdString() + name;
    }
    std::string qopPath() const { return path("tractview.qop"); }
    QartoSelectProj* control() const { return host_->control(); }

    // A project file with three definitions; only the first one's database exists.
    std::string threeDefinitions(const std::string& view = "3") const {
        // Only alaska.db is created. conus.db stays missing and test.db is relative, so tests can
        // tell an existing database from a missing one.
        writeFile(path("alaska.db"), "");
        return "[Project]\r\nLocal=Yes\r\nMultiple=Yes\r\nNumDefs=3\r\nView=" + view +
               "\r\n\r\n"
               "[Definition1]\r\nName=Alaska\r\nDescription=Alaska tracts\r\nDatabasePath=" +
               stored(path("alaska.db")) +
               "\r\n\r\n"
               "[Definition2]\r\nName=Conus\r\nDescription=Lower 48\r\nDatabasePath=" +
               stored(path("conus.db")) +
               "\r\n\r\n"
               "[Definition3]\r\nName=Test\r\nDescription=Scratch\r\nDatabasePath=test.db\r\n";
    }
    void loadFile(const std::string& bytes) {
        writeFile(qopPath(), bytes);
        control()->LoadView();
    }

    // Shows the window so that rows have their places, and clicks a row.
    void showHost() {
        host_->show();
        QCoreApplication::processEvents();
        // Forcing the layout now gives rows their rectangles, so rowRect answers real places for
        // the clicks.
        control()->ListView1()->activeView()->doItemsLayout();
    }
    QWidget* viewport() const { return control()->ListView1()->activeView()->viewport(); }
    QPoint rowCentre(int row) const { return control()->ListView1()->rowRect(row).center(); }
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton) {
        // Item views take mouse input on their viewport, so clicks go there, at the centre of the
        // row's rectangle.
        QTest::mouseClick(viewport(), button, {}, rowCentre(row));
    }
    void doubleClickRow(int row) {
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, rowCentre(row));
    }

    // The names of the list's definition rows, in order.
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        const DefinitionList* list = control()->ListView1();
        // Starts at 1 to skip row 0, the create-new row.
        for (int row = 1; row < list->rowCount(); ++row) {
            texts.push_back(list->rowText(row));
        }
        return texts;
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const ui::MessageBoxRequest& message : ui_.messages()) {
            texts.push_back(message.text);
        }
        return texts;
    }

    ui::RecordingUiService ui_;
    // Built after ui_ and, being declared later, destroyed before it. Every question the chooser
    // asks during a test therefore reaches the recording service.
    ui::ScopedUiService installed_{ui_};
    QTemporaryDir dir_;
    std::unique_ptr<frmMdbSelect> host_;

  private:
    static inline int argc_ = 1;
    static inline char name_[16] = "projpick-tests";
    static inline char* argv_[2] = {name_, nullptr};
    static inline QApplication* app_ = nullptr;
};

}  // namespace tractview::projpick::test
