/*
 * Shows the collected load messages one by one as modal OK boxes, each with its own icon.
 */
#include "viewer/core/LoadMessages.h"

#include "viewer/core/Resources.h"

namespace tractview::core {

void showLoadMessages(const LoadMessages& messages) {
    for (const LoadMessage& message : messages) {
        ui::messageBox(message.text, kProgramTitle, message.icon, ui::Buttons::Ok);
    }
}

}  // namespace tractview::core
