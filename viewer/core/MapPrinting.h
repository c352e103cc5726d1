// The main window's "print" button: which layers and what title, then the map
// page on the printer or PDF file the user picks. The page itself is cPrintMap's.
#pragma once

#include <string>

class QPrinter;

namespace tractview::core {

class frmMain;

// The page's fixed texts.
inline constexpr const char* kPrintCredit = "Korvath Vantor";
inline constexpr const char* kCopyrightPrefix = "Copyright ";

// Asks the two questions and for a printer, then prints host's main map. Errors are
// shown as "Error while printing" and their description.
void PrintMapPage(frmMain& host);

// Composes the page of host's main map with the title on printer (a printer or a
// PDF file), filled from the host's records as the print button does. Throws
// output::PrintError (or another std::exception) when the page cannot be made.
void printMapPage(frmMain& host, const std::string& title, QPrinter& printer);

}  // namespace tractview::core
