// What loading the map tree or a map's layers has to tell the user, in the order it
// happened. Loading code only collects these; a window shows them.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/UiService.h"

namespace tractview::core {

struct LoadMessage {
    std::string layer;  // the layer the message is about; empty when none
    std::string text;   // shown as it is
    ui::Icon icon = ui::Icon::None;
};

using LoadMessages = std::vector<LoadMessage>;

// Shows each message in order, with an OK button, under the program's title.
void showLoadMessages(const LoadMessages& messages);

}  // namespace tractview::core
