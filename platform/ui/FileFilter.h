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

}  // namespace tractview::ui
