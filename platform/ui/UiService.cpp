/*
 * Holds the process-wide service pointer, the shorthands that ask through it, and the button rules
 * both services share. setUiService swaps the pointer atomically and hands back the previous one
 * without owning either, so an installed service must outlive its installation; uiService throws
 * when none is installed. The shorthands only pack their arguments into a request. refusalFor,
 * offeredAnswers and offers fix which answers each button set allows.
 */
#include "platform/ui/UiService.h"

#include <algorithm>
#include <atomic>

namespace tractview::ui {

namespace {

// Never owns the service it points to; null means none is installed.
std::atomic<UiService*> currentService{nullptr};

}  // namespace

UiService& uiService() {
    UiService* service = currentService.load();
    if (service == nullptr) {
        throw NoUiService("no user interface service is installed");
    }
    return *service;
}

UiService* setUiService(UiService* service) {
    return currentService.exchange(service);
}

Answer messageBox(std::string text, std::string title, Icon icon, Buttons buttons,
                  DefaultButton defaultButton) {
    // Fields in declaration order: text, title, icon, buttons, default button.
    return uiService().messageBox(
        {std::move(text), std::move(title), icon, buttons, defaultButton});
}

std::optional<std::string> inputBox(std::string prompt, std::string title,
                                    std::string defaultText) {
    return uiService().inputBox({std::move(prompt), std::move(title), std::move(defaultText)});
}

std::optional<std::string> openFileName(std::string title, std::string filter, std::string fileName,
                                        std::string folder) {
    return uiService().fileDialog({FileDialogMode::Open, std::move(title), std::move(filter),
                                   std::move(fileName), std::move(folder)});
}

std::optional<std::string> saveFileName(std::string title, std::string filter, std::string fileName,
                                        std::string folder) {
    return uiService().fileDialog({FileDialogMode::Save, std::move(title), std::move(filter),
                                   std::move(fileName), std::move(folder)});
}

std::optional<PrintTarget> choosePrintTarget(std::string title) {
    return uiService().printDialog({std::move(title)});
}

Answer refusalFor(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
            break;
    }
    return Answer::Cancel;
}

std::vector<Answer> offeredAnswers(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            break;
        case Buttons::OkCancel:
            return {Answer::Ok, Answer::Cancel};
        case Buttons::YesNo:
            return {Answer::Yes, Answer::No};
        case Buttons::YesNoCancel:
            return {Answer::Yes, Answer::No, Answer::Cancel};
    }
    // Buttons::Ok, and any value outside the enumerators, offers the single Ok button.
    return {Answer::Ok};
}

bool offers(Buttons buttons, Answer answer) {
    const std::vector<Answer> offered = offeredAnswers(buttons);
    // A linear search over at most three answers.
    return std::ranges::find(offered, answer) != offered.end();
}

}  // namespace tractview::ui
