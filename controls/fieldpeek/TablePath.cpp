#include "controls/fieldpeek/TablePath.h"

#include "platform/sys/FileSystemPath.h"

#include <string>

namespace tractview::fieldpeek {

std::filesystem::path dbaseTablePath(std::string_view dataPath, std::string_view dbaseFile) {
    std::string stored(dataPath);
    if (!stored.empty() && stored.back() != '\\' && stored.back() != '/') {
        stored += '\\';
    }
    stored += dbaseFile;
    // A table named without an extension is the .dbf file of that name.
    const size_t nameStart = stored.find_last_of("\\/:") + 1;
    if (stored.find('.', nameStart) == std::string::npos) {
        stored += ".dbf";
    }
    return sys::toFileSystemPath(stored);
}

}  // namespace tractview::fieldpeek
