// File dialog filters as the program stores them, in the form Qt reads.
#pragma once

#include <string>
#include <string_view>

namespace tractview::ui {

// Turns "Desc|*.a|Desc2|*.b;*.c" into "Desc (*.a);;Desc2 (*.b *.c)". A
// description that already ends with its patterns in parentheses keeps them
// once; an empty description shows the patterns; a description without
// patterns matches every file. An empty filter stays empty (all files).
std::string toQtFileFilter(std::string_view filter);

// The extension a save dialog adds for the filter's entry `index` (0-based): that of its
// first pattern when it names one ("*.csv" gives "csv"); empty for "*", "*.*", a pattern
// with wildcards in its extension, or an entry that does not exist.
std::string filterExtension(std::string_view filter, int index);

// path with "." + extension added when its file name has no extension of its own; an empty
// extension leaves the path as it is.
std::string withDefaultExtension(std::string path, std::string_view extension);

}  // namespace tractview::ui
