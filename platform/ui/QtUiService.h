// The user interface service that shows real Qt dialogs.
#pragma once

#include "platform/ui/UiService.h"

#include <QMessageBox>

#include <memory>

class QWidget;

namespace tractview::ui {

// Shows each question as a modal dialog over the active window.
class QtUiService final : public UiService {
  public:
    Answer messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> inputBox(const InputBoxRequest& request) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    std::optional<PrintTarget> printDialog(const PrintDialogRequest& request) override;
};

// The box messageBox shows, ready to run: stored "\r\n" line breaks become
// plain line breaks, buttons in the request's order, Enter on the default.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& request, QWidget* parent);

// The answer for the standard button that closed a box offering buttons;
// anything the box does not offer counts as the refusal.
Answer answerFor(QMessageBox::StandardButton button, Buttons buttons);

}  // namespace tractview::ui
