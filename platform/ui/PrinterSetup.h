// Between a chosen print target and the QPrinter that prints to it.
#pragma once

#include "platform/ui/UiService.h"

class QPrinter;

namespace tractview::ui {

// Points printer at target: the named printer, or a PDF file.
void setUpPrinter(QPrinter& printer, const PrintTarget& target);

// Where printer is pointed.
PrintTarget printTargetOf(const QPrinter& printer);

}  // namespace tractview::ui
