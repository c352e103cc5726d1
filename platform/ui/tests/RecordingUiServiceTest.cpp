/*
 * RecordingUiService answers UI requests from scripted answers taken in order and records every
 * request. On a mismatch it either throws UnexpectedUiCall or, with a failure handler set, reports
 * the failure and returns the box's refusal. ScopedUiService installs a service for the free
 * functions and puts the previous one back.
 */
#include "platform/ui/RecordingUiService.h"

#include <gtest/gtest.h>

namespace tractview::ui {
namespace {

TEST(RecordingUiService, AnswersFromTheScriptAndRecordsExactTexts) {
    RecordingUiService ui;
    // Answers queue in call order and are consumed one per request; each answer call returns the
    // service for chaining.
    ui.answerMessage(Answer::Cancel)
        .answerInput("Alaska tracts")
        .answerInput(std::nullopt)
        .answerSaveFile("/tmp/out/results.txt")
        .answerOpenFile(std::nullopt)
        .answerPrint(PrintTarget::pdfFile("/tmp/map.pdf"))
        .answerMessage(Answer::Yes);
    // Routes the free functions such as messageBox and inputBox to ui until the scope ends.
    ScopedUiService installed(ui);

    const std::string warning =
        "The map report will print ALL layers in the legend that are checked.\r\n"
        "If you wish to deselect any of them, please hit cancel now and then request print map.";
    EXPECT_EQ(messageBox(warning, "Ferrow Aurelith", Icon::Exclamation, Buttons::OkCancel,
                         DefaultButton::Second),
              Answer::Cancel);
    EXPECT_EQ(inputBox("Enter a title for the map.", "Map Title", "Default View"), "Alaska tracts");
    // A scripted nullopt stands for a cancelled input box.
    EXPECT_EQ(inputBox("Enter a title for the map.", "Map Title", ""), std::nullopt);
    // saveFileName with no filter records a Save file dialog request with empty filter, default
    // name and folder.
    EXPECT_EQ(saveFileName("Save Table Results", ""), "/tmp/out/results.txt");
    EXPECT_EQ(openFileName("", "Plexora Access Database (*.mdb)|*.mdb", "x.mdb", "/data"),
              std::nullopt);
    EXPECT_EQ(choosePrintTarget(), PrintTarget::pdfFile("/tmp/map.pdf"));
    EXPECT_EQ(messageBox("Really Quit?", "Ferrow Aurelith", Icon::Question, Buttons::YesNo),
              Answer::Yes);

    // All seven scripted answers were used and none failed.
    EXPECT_EQ(ui.unusedAnswers(), 0u);
    EXPECT_TRUE(ui.failures().empty());
    // Defaults appear in the record: DefaultButton::First when none is given, and an empty print
    // request.
    const std::vector<UiRequest> expected = {
        MessageBoxRequest{warning, "Ferrow Aurelith", Icon::Exclamation, Buttons::OkCancel,
                          DefaultButton::Second},
        InputBoxRequest{"Enter a title for the map.", "Map Title", "Default View"},
        InputBoxRequest{"Enter a title for the map.", "Map Title", ""},
        FileDialogRequest{FileDialogMode::Save, "Save Table Results", "", "", ""},
        FileDialogRequest{FileDialogMode::Open, "", "Plexora Access Database (*.mdb)|*.mdb",
                          "x.mdb", "/data"},
        PrintDialogRequest{""},
        MessageBoxRequest{"Really Quit?", "Ferrow Aurelith", Icon::Question, Buttons::YesNo,
                          DefaultButton::First},
    };
    EXPECT_EQ(ui.calls(), expected);
    // messages() keeps only the message box requests, in order.
    ASSERT_EQ(ui.messages().size(), 2u);
    EXPECT_EQ(ui.messages()[1].text, "Really Quit?");
}

TEST(RecordingUiService, UnexpectedQuestionsThrowAndNameTheQuestion) {
    struct Case {
        const char* description;
        std::function<void(RecordingUiService&)> script;
        std::string expectedText;
    };
    // The fourth case fails because an OkCancel box is asked and Yes is not among its buttons.
    const Case cases[] = {
        {"no answer left", [](RecordingUiService&) {}, "no scripted answer left"},
        {"answer of another kind", [](RecordingUiService& ui) { ui.answerInput("x"); },
         "another kind of question"},
        {"open answer for a save dialog", [](RecordingUiService& ui) { ui.answerOpenFile("/x"); },
         "another kind of question"},
        {"answer the box does not offer",
         [](RecordingUiService& ui) { ui.answerMessage(Answer::Yes); },
         "does not offer the scripted answer Yes"},
    };
    for (const Case& c : cases) {
        RecordingUiService ui;
        c.script(ui);
        try {
            // A description mentioning "save" picks the save dialog request; every other case asks
            // a message box.
            if (std::string(c.description).find("save") != std::string::npos) {
                ui.fileDialog({FileDialogMode::Save, "Save selected layer as", "", "", ""});
            } else {
                ui.messageBox({"No layer selected", "Ferrow Aurelith"});
            }
            ADD_FAILURE() << c.description << ": no exception";
        } catch (const UnexpectedUiCall& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.expectedText), std::string::npos)
                << c.description << ": " << what;
            // The message must quote the question's text, whichever request was made.
            const bool namesQuestion = what.find("\"No layer selected\"") != std::string::npos ||
                                       what.find("\"Save selected layer as\"") != std::string::npos;
            EXPECT_TRUE(namesQuestion) << c.description << ": " << what;
        }
        // A failing request is still recorded, and exactly one failure is logged per case.
        EXPECT_EQ(ui.calls().size(), 1u) << c.description;  // recorded all the same
        EXPECT_EQ(ui.failures().size(), 1u) << c.description;
    }
}

// When the handler returns, a box answers with its refusal: Ok for Ok alone, Cancel where offered,
// No for Yes/No. Input and print requests give nullopt.
TEST(RecordingUiService, HandlerThatReturnsGetsTheRefusal) {
    RecordingUiService ui;
    std::vector<std::string> reported;
    ui.setFailureHandler([&](const std::string& what) { reported.push_back(what); });

    EXPECT_EQ(ui.messageBox({"a", "t", Icon::None, Buttons::Ok}), Answer::Ok);
    EXPECT_EQ(ui.messageBox({"b", "t", Icon::None, Buttons::OkCancel}), Answer::Cancel);
    EXPECT_EQ(ui.messageBox({"c", "t", Icon::None, Buttons::YesNo}), Answer::No);
    EXPECT_EQ(ui.messageBox({"d", "t", Icon::None, Buttons::YesNoCancel}), Answer::Cancel);
    EXPECT_EQ(ui.inputBox({"p", "t", "default"}), std::nullopt);
    EXPECT_EQ(ui.printDialog({}), std::nullopt);
    // The scripted Ok is consumed even though it is refused.
    ui.answerMessage(Answer::Ok);  // offered by no Yes/No box: refused, and not given back
    EXPECT_EQ(ui.messageBox({"e", "t", Icon::None, Buttons::YesNo}), Answer::No);

    // Six requests had no answer, plus one refused answer, makes 7 reports.
    EXPECT_EQ(reported.size(), 7u);
    EXPECT_EQ(ui.failures(), reported);
    EXPECT_EQ(ui.unusedAnswers(), 0u);
}

TEST(RecordingUiService, ScopedServiceRestoresThePrevious) {
    // The test starts with no service installed, so uiService throws.
    ASSERT_THROW(uiService(), NoUiService);
    RecordingUiService outer;
    RecordingUiService inner;
    {
        ScopedUiService a(outer);
        {
            ScopedUiService b(inner);
            EXPECT_EQ(&uiService(), &inner);
        }
        EXPECT_EQ(&uiService(), &outer);
    }
    // Once both scopes end, nothing is installed again, and the free functions throw.
    EXPECT_THROW(messageBox("text", "title"), NoUiService);
}

}  // namespace
}  // namespace tractview::ui
