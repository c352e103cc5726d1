/*
 * Formats table-layer failures into one box: the description "bad header" gives "Error:3051 bad
 * header".
 */
#include "controls/fieldpeek/Messages.h"

#include "platform/ui/UiService.h"

namespace tractview::fieldpeek {

void reportGridError(const std::string& description) {
    ui::messageBox("Error:" + std::to_string(kTableErrorNumber) + " " + description, kMessageTitle);
}

}  // namespace tractview::fieldpeek
