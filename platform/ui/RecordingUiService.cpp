/*
 * A test double for the user interface service that answers from a queue of scripted answers and
 * records every question. The answer methods append to script_; every question goes through take,
 * which logs the request into calls_ and pops the front answer only when its kind matches. An
 * empty script, a mismatched kind, or a message box lacking the scripted answer goes through fail,
 * which logs the description into failures_ and calls the handler, throwing by default. When the
 * handler returns, the question gets the result of a refused dialog.
 */
#include "platform/ui/RecordingUiService.h"

#include "platform/ui/FileFilter.h"

#include <utility>

namespace tractview::ui {

namespace {

// "?" is reached only for a value outside the enumerators.
const char* answerName(Answer answer) {
    switch (answer) {
        case Answer::Ok:
            return "Ok";
        case Answer::Cancel:
            return "Cancel";
        case Answer::Yes:
            return "Yes";
        case Answer::No:
            return "No";
    }
    return "?";
}

// No escaping: quotes inside the text appear unchanged.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

std::string describe(const UiRequest& request) {
    struct Describer {
        std::string operator()(const MessageBoxRequest& r) const {
            return "message box " + quoted(r.title) + ": " + quoted(r.text);
        }
        std::string operator()(const InputBoxRequest& r) const {
            return "input box " + quoted(r.title) + ": " + quoted(r.prompt);
        }
        std::string operator()(const FileDialogRequest& r) const {
            return std::string(r.mode == FileDialogMode::Open ? "open" : "save") + " file dialog " +
                   quoted(r.title) + " filter " + quoted(r.filter);
        }
        std::string operator()(const PrintDialogRequest& r) const {
            return "print dialog " + quoted(r.title);
        }
    };
    // std::visit picks the operator for the held request; a save dialog titled "Export" with
    // filter "CSV|*.csv" reads: save file dialog "Export" filter "CSV|*.csv".
    return std::visit(Describer{}, request);
}

RecordingUiService::RecordingUiService()
    : failureHandler_([](const std::string& description) {
          // Gives messages such as: unexpected input box "Name": "Enter a name" (no scripted
          // answer left).
          throw UnexpectedUiCall("unexpected " + description);
      }) {}

RecordingUiService& RecordingUiService::answerMessage(Answer answer) {
    // Only message entries use answer; the others keep Ok unused and carry their result in text or
    // target.
    script_.push_back({Kind::Message, answer, {}, {}});
    return *this;
}

RecordingUiService& RecordingUiService::answerInput(std::optional<std::string> text) {
    // A nullopt text scripts a cancelled dialog; the same holds for the file and print answers.
    script_.push_back({Kind::Input, Answer::Ok, std::move(text), {}});
    return *this;
}

RecordingUiService& RecordingUiService::answerOpenFile(std::optional<std::string> path) {
    script_.push_back({Kind::OpenFile, Answer::Ok, std::move(path), {}});
    return *this;
}

RecordingUiService& RecordingUiService::answerSaveFile(std::optional<std::string> path) {
    script_.push_back({Kind::SaveFile, Answer::Ok, std::move(path), {}});
    return *this;
}

RecordingUiService& RecordingUiService::answerPrint(std::optional<PrintTarget> target) {
    script_.push_back({Kind::Print, Answer::Ok, {}, std::move(target)});
    return *this;
}

void RecordingUiService::setFailureHandler(FailureHandler handler) {
    failureHandler_ = std::move(handler);
}

std::vector<MessageBoxRequest> RecordingUiService::messages() const {
    std::vector<MessageBoxRequest> boxes;
    for (const UiRequest& call : calls_) {
        if (const auto* box = std::get_if<MessageBoxRequest>(&call)) {
            boxes.push_back(*box);
        }
    }
    return boxes;
}

void RecordingUiService::fail(const std::string& description) {
    // Logged before the handler runs, so failures() lists it even when the default handler throws.
    failures_.push_back(description);
    failureHandler_(description);
}

std::optional<RecordingUiService::Scripted> RecordingUiService::take(UiRequest request, Kind kind) {
    // Logged first, so calls() includes questions that turn out unexpected.
    calls_.push_back(std::move(request));
    const UiRequest& call = calls_.back();
    if (script_.empty()) {
        fail(describe(call) + " (no scripted answer left)");
        return std::nullopt;
    }
    if (script_.front().kind != kind) {
        // The mismatched answer is not popped, so the next question of its kind still gets it.
        fail(describe(call) + " (the next scripted answer is for another kind of question)");
        return std::nullopt;
    }
    Scripted next = std::move(script_.front());
    script_.pop_front();
    return next;
}

Answer RecordingUiService::messageBox(const MessageBoxRequest& request) {
    const std::optional<Scripted> scripted = take(request, Kind::Message);
    if (!scripted) {
        return refusalFor(request.buttons);
    }
    // The scripted answer is used up at this point; one the buttons do not offer, such as Yes for
    // an Ok box, is reported and replaced by the refusal.
    if (!offers(request.buttons, scripted->answer)) {
        fail(describe(request) + " (does not offer the scripted answer " +
             answerName(scripted->answer) + ")");
        return refusalFor(request.buttons);
    }
    return scripted->answer;
}

std::optional<std::string> RecordingUiService::inputBox(const InputBoxRequest& request) {
    std::optional<Scripted> scripted = take(request, Kind::Input);
    return scripted ? std::move(scripted->text) : std::nullopt;
}

std::optional<std::string> RecordingUiService::fileDialog(const FileDialogRequest& request) {
    const Kind kind = request.mode == FileDialogMode::Open ? Kind::OpenFile : Kind::SaveFile;
    std::optional<Scripted> scripted = take(request, kind);
    // A scripted nullopt path stands for a cancelled dialog.
    if (!scripted || !scripted->text) {
        return std::nullopt;
    }
    // As a save dialog does with its first filter chosen.
    return kind == Kind::SaveFile
               ? withDefaultExtension(*scripted->text, filterExtension(request.filter, 0))
               : *scripted->text;
}

std::optional<PrintTarget> RecordingUiService::printDialog(const PrintDialogRequest& request) {
    std::optional<Scripted> scripted = take(request, Kind::Print);
    return scripted ? std::move(scripted->target) : std::nullopt;
}

}  // namespace tractview::ui
