// The selection of a layer as comma-separated text, and where that text goes.
#pragma once

#include <string>

namespace mapcomponent {
class RecordSet;
}

namespace tractview::core {

// A header line of the field names, then one line per record, every item in double
// quotes (inner ones doubled, so readers get the value back), joined by "," and ended
// by a carriage return and line feed. "Shape" and "FeatureId" are left out. Reads the
// records from the first and leaves the record set at its end.
std::string exportText(mapcomponent::RecordSet& records);

// Writes the text and one more line break to the file, replacing it; false when the
// file cannot be written.
bool writeExportText(const std::string& path, const std::string& text);

// Opens the file in the desktop's text editor, best effort: the program named by
// TRACTVIEW_TEXT_EDITOR when set, else xdg-open.
void openInTextEditor(const std::string& path);

}  // namespace tractview::core
