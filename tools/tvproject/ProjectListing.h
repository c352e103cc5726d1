// list: the project's maps, their views (nested) and the layers each view shows.
#pragma once

#include <filesystem>
#include <ostream>

namespace tractview::tvproject {

void listProject(const std::filesystem::path& dir, std::ostream& out);

}  // namespace tractview::tvproject
