/*
 * Runs the two custom actions against an in-process installer session reached through a scoped
 * handle, with a recording UI service in place of real message boxes. The fixture adds a "Plugins"
 * feature. Each test sets or removes session properties and calls an action with the handle. It
 * then checks the result code, the session's requested feature states or target paths, and the
 * texts of the messages shown.
 */
#include <gtest/gtest.h>

#include "platform/installer/SessionHandles.h"
#include "platform/ui/RecordingUiService.h"
#include "setup/instact/instact.h"

namespace tractview::installer {
namespace {

constexpr const char* kMissingProperty =
    "You must set the property 'REGSTRINGVALQUERY' to the name of the feature.";

// Collects the text of every message shown, checking on the way that each one offered only an OK
// button.
std::vector<std::string> messageTexts(const ui::RecordingUiService& ui) {
    std::vector<std::string> texts;
    for (const ui::MessageBoxRequest& message : ui.messages()) {
        EXPECT_EQ(message.buttons, ui::Buttons::Ok);
        texts.push_back(message.text);
    }
    return texts;
}

class CustomActionsTest : public ::testing::Test {
  protected:
    CustomActionsTest() { session_.addFeature("Plugins"); }

    InstallerSession session_;
    // Members are built in declaration order, so the handle wraps an already built session and the
    // recorder exists before installed_ puts it in place; destruction runs in reverse.
    ScopedSessionHandle handle_{session_};
    ui::RecordingUiService ui_;
    ui::ScopedUiService installed_{ui_};
};

TEST_F(CustomActionsTest, CopyFileLocalAsksForTheNamedFeatureLocally) {
    session_.setProperty("REGSTRINGVALQUERY", "Plugins");
    EXPECT_EQ(CopyFileLocalMSI(handle_.handle()), 0u);
    EXPECT_EQ(session_.requestedState("Plugins"), InstallState::Local);
    // A successful action shows no message at all.
    EXPECT_TRUE(ui_.calls().empty());
}

TEST_F(CustomActionsTest, CopyFileLocalReportsAnUnusableProperty) {
    struct Case {
        std::optional<std::string> property;
        unsigned int result;
        std::string message;
    };
    // A missing property, or one too long for the buffer, fails with 1627. An empty, unknown or
    // differently cased name still answers 0 but is reported. So feature names match
    // case-sensitively.
    const Case cases[] = {
        {std::nullopt, 1627, kMissingProperty},
        {std::string(260, 'p'), 1627, kMissingProperty},  // does not fit the buffer
        {"", 0, "An Invalid feature name '' was set in property 'REGSTRINGVALQUERY'."},
        {"Nope", 0, "An Invalid feature name 'Nope' was set in property 'REGSTRINGVALQUERY'."},
        {"plugins", 0,
         "An Invalid feature name 'plugins' was set in property 'REGSTRINGVALQUERY'."},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, given an OK answer for its box, so each case sees only
        // its own message.
        ui::RecordingUiService ui;
        ui.answerMessage(ui::Answer::Ok);
        ui::ScopedUiService installed(ui);
        c.property ? session_.setProperty("REGSTRINGVALQUERY", *c.property)
                   : session_.removeProperty("REGSTRINGVALQUERY");

        EXPECT_EQ(CopyFileLocalMSI(handle_.handle()), c.result);
        EXPECT_EQ(messageTexts(ui), std::vector<std::string>{c.message});
        // The case's feature request either never happened or was refused, so Plugins keeps no
        // requested state.
        EXPECT_FALSE(session_.requestedState("Plugins"));
    }
}

// A feature that may only run from source refuses the local state, which is reported while the
// action still succeeds.
TEST_F(CustomActionsTest, CopyFileLocalReportsARefusedFeature) {
    session_.addFeature("SourceOnly", {InstallState::Source});
    session_.setProperty("REGSTRINGVALQUERY", "SourceOnly");
    ui_.answerMessage(ui::Answer::Ok);
    EXPECT_EQ(CopyFileLocalMSI(handle_.handle()), 0u);
    EXPECT_EQ(messageTexts(ui_),
              std::vector<std::string>{
                  "An Invalid feature name 'SourceOnly' was set in property 'REGSTRINGVALQUERY'."});
}

TEST_F(CustomActionsTest, CopyFileLocalWithAnUnknownHandleCannotReadTheProperty) {
    ui_.answerMessage(ui::Answer::Ok);
    // No session has this handle, so the null session takes the same path as an unreadable
    // property.
    EXPECT_EQ(CopyFileLocalMSI(handle_.handle() + 1000), 1627u);
    EXPECT_EQ(messageTexts(ui_), std::vector<std::string>{kMissingProperty});
}

// The directory exists but the property does not, so the read's kUnknownProperty comes back and
// the target path is untouched. Once the property is set, the path changes. An empty value is
// refused by setTargetPath, and handle 0 never reaches a session.
TEST_F(CustomActionsTest, SetTargetPathSetsInstallDirFromItsProperty) {
    session_.addDirectory("INSTALLDIR", "/usr/local/");
    EXPECT_EQ(SetTargetPathMSI(handle_.handle()), kUnknownProperty);
    EXPECT_EQ(session_.targetPath("INSTALLDIR"), "/usr/local/");

    session_.setProperty("INSTALLDIR", "/opt/tractview/");
    EXPECT_EQ(SetTargetPathMSI(handle_.handle()), 0u);
    EXPECT_EQ(session_.targetPath("INSTALLDIR"), "/opt/tractview/");

    session_.setProperty("INSTALLDIR", "");
    EXPECT_EQ(SetTargetPathMSI(handle_.handle()), kInvalidParameter);
    EXPECT_EQ(SetTargetPathMSI(0), kInvalidHandle);
    EXPECT_TRUE(ui_.calls().empty());
}

TEST_F(CustomActionsTest, SetTargetPathNeedsTheDirectoryInThePackage) {
    session_.setProperty("INSTALLDIR", "/opt/tractview/");
    // The property alone is not enough: setTargetPath fails because the package has no INSTALLDIR
    // directory.
    EXPECT_EQ(SetTargetPathMSI(handle_.handle()), kUnknownDirectory);
}

}  // namespace
}  // namespace tractview::installer
