// Points the program folder at the sample project for the programs of this folder.
#pragma once

namespace tractview::bench {

// Uses TRACTVIEW_HOME when set, else the source tree's sample/; quiet message boxes.
void useSampleProject();

}  // namespace tractview::bench
