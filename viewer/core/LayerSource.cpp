/*
 * Builds the data connection name for a row's ShapePath. Server names pass through unchanged, and
 * names with a "[...]" kind prefix keep that prefix in front of their folder. Every other path is
 * appended to the data path. isDataSourceName reuses the same two tests.
 */
#include "viewer/core/LayerSource.h"

#include <cctype>

namespace tractview::core {

namespace {

// The "[...]" prefix of a drawing folder name; empty when there is none.
std::string kindPrefix(const std::string& path) {
    if (path.empty() || path.front() != '[') {
        return {};
    }
    const std::size_t close = path.find(']');
    // Without a closing bracket the name has no prefix, so "[CAD" is treated as a plain folder.
    return close == std::string::npos ? std::string() : path.substr(0, close + 1);
}

// "Type:keyword=value ...": a server, whose name holds no folder.
bool isServerName(const std::string& path) {
    const std::size_t colon = path.find(':');
    // A text before the colon that is shorter than two characters is rejected, so a drive path
    // such as "C:\x=1" is never a server. An "=" must follow the colon.
    if (colon == std::string::npos || colon < 2 || path.find('=', colon) == std::string::npos) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (!(std::isalnum(c) || c == '_') || (i == 0 && !std::isalpha(c))) {
            return false;
        }
    }
    return true;
}

bool isAbsolute(const std::string& path) {
    return !path.empty() &&
           (path.front() == '/' || path.front() == '\\' || (path.size() > 1 && path[1] == ':'));
}

}  // namespace

std::string layerSource(const std::string& dataPath, const std::string& shapePath) {
    if (isServerName(shapePath)) {
        return shapePath;
    }
    const std::string prefix = kindPrefix(shapePath);
    if (prefix.empty()) {
        return dataPath + shapePath;
    }
    const std::string folder = shapePath.substr(prefix.size());
    // "[CADArea]drawings" with dataPath "/data/" gives "[CADArea]/data/drawings".
    return prefix + (isAbsolute(folder) ? folder : dataPath + folder);
}

bool isDataSourceName(const std::string& source) {
    return !kindPrefix(source).empty() || isServerName(source);
}

}  // namespace tractview::core
