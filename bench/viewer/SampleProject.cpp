/*
 * Sets the process up to run on the sample project. TRACTVIEW_HOME falls back to the build's
 * sample folder. A process-wide UI service is installed that prints each message box to standard
 * error and answers it as refused; input, file and print dialogs come back empty.
 */
#include "bench/viewer/SampleProject.h"

#include <cstdlib>
#include <iostream>

#include "platform/ui/UiService.h"

namespace tractview::bench {

namespace {

// Prints messages; the sample should give none, so any is worth seeing.
class PrintingUiService final : public ui::UiService {
  public:
    ui::Answer messageBox(const ui::MessageBoxRequest& request) override {
        std::cerr << "message: " << request.text << '\n';
        return ui::refusalFor(request.buttons);
    }
    std::optional<std::string> inputBox(const ui::InputBoxRequest&) override { return {}; }
    std::optional<std::string> fileDialog(const ui::FileDialogRequest&) override { return {}; }
    std::optional<ui::PrintTarget> printDialog(const ui::PrintDialogRequest&) override {
        return {};
    }
};

}  // namespace

void useSampleProject() {
    // Only an unset or empty variable is replaced, so a home given by the caller wins.
    if (const char* home = std::getenv("TRACTVIEW_HOME"); !home || !*home) {
        setenv("TRACTVIEW_HOME", TRACTVIEW_SAMPLE_DIR, 1);
    }
    // Static, so the pointer passed to setUiService stays valid after this function returns.
    static PrintingUiService service;
    ui::setUiService(&service);
}

}  // namespace tractview::bench
