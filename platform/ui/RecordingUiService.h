// A user interface service for tests: answers from a script and records every
// question exactly as it was asked.
#pragma once

#include "platform/ui/UiService.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace tractview::ui {

using UiRequest =
    std::variant<MessageBoxRequest, InputBoxRequest, FileDialogRequest, PrintDialogRequest>;

// A question the script did not foresee: none left, one of another kind, or
// an answer the message box does not offer. The text names the question.
class UnexpectedUiCall : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

class RecordingUiService final : public UiService {
  public:
    // Called with a description of each unexpected question. The default
    // throws UnexpectedUiCall; a handler that returns (a test reporting the
    // failure in its own way) makes the question be refused: the refusal
    // answer of a message box, nothing for the others.
    using FailureHandler = std::function<void(const std::string& description)>;

    RecordingUiService();

    // Scripted answers, used in the order given, each by one question of its kind.
    RecordingUiService& answerMessage(Answer answer);
    RecordingUiService& answerInput(std::optional<std::string> text);
    RecordingUiService& answerOpenFile(std::optional<std::string> path);
    // A save answer is the name the user typed: the dialog adds the first filter's
    // extension when the name has none.
    RecordingUiService& answerSaveFile(std::optional<std::string> path);
    RecordingUiService& answerPrint(std::optional<PrintTarget> target);

    void setFailureHandler(FailureHandler handler);

    // Every question asked, in order, unexpected ones included.
    const std::vector<UiRequest>& calls() const { return calls_; }
    // The message boxes among them.
    std::vector<MessageBoxRequest> messages() const;
    // Descriptions of the unexpected questions.
    const std::vector<std::string>& failures() const { return failures_; }
    // Scripted answers no question has used yet.
    std::size_t unusedAnswers() const { return script_.size(); }

    Answer messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> inputBox(const InputBoxRequest& request) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    std::optional<PrintTarget> printDialog(const PrintDialogRequest& request) override;

  private:
    enum class Kind { Message, Input, OpenFile, SaveFile, Print };
    struct Scripted {
        Kind kind;
        Answer answer = Answer::Ok;
        std::optional<std::string> text;
        std::optional<PrintTarget> target;
    };

    // Records the request and takes the next answer when it is of kind;
    // otherwise reports the failure and gives nothing.
    std::optional<Scripted> take(UiRequest request, Kind kind);
    void fail(const std::string& description);

    std::deque<Scripted> script_;
    std::vector<UiRequest> calls_;
    std::vector<std::string> failures_;
    FailureHandler failureHandler_;
};

// One line naming a question and its texts, for failure messages.
std::string describe(const UiRequest& request);

}  // namespace tractview::ui
