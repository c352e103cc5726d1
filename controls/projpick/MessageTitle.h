// The title of the chooser's message boxes: the component's own name, as a
// box without a title of its own shows.
#pragma once

namespace tractview::projpick {

inline constexpr const char* kMessageTitle = "projpick";

}  // namespace tractview::projpick
