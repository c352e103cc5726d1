/*
 * Keeps three maps keyed by exact name: properties, features with their accepted states and last
 * requested state, and directories with their target paths. The custom-action calls report unknown
 * names and refused values as InstallerResult codes and leave stored state unchanged, while the
 * front-end getters answer nullopt instead. std::less<> lets string_view names look up entries
 * without building a temporary string.
 */
#include "platform/installer/InstallerSession.h"

namespace tractview::installer {

void InstallerSession::setProperty(std::string name, std::string value) {
    // Setting a name twice keeps the last value.
    properties_.insert_or_assign(std::move(name), std::move(value));
}

void InstallerSession::removeProperty(std::string_view name) {
    if (auto found = properties_.find(name); found != properties_.end()) {
        properties_.erase(found);
    }
}

void InstallerSession::addFeature(std::string name, std::set<InstallState> allowed) {
    // Adding a feature again replaces its accepted states and drops any state already requested.
    features_.insert_or_assign(std::move(name), Feature{std::move(allowed), std::nullopt});
}

void InstallerSession::addDirectory(std::string name, std::string targetPath) {
    directories_.insert_or_assign(std::move(name), std::move(targetPath));
}

InstallerResult InstallerSession::getProperty(std::string_view name, size_t bufferSize,
                                              std::string& value) const {
    // Cleared first, so every failing return leaves value empty rather than stale.
    value.clear();
    auto found = properties_.find(name);
    if (found == properties_.end()) {
        return kUnknownProperty;
    }
    // A value of n characters needs n + 1 with its NUL. "/opt/tractview/" is 15 characters, so a
    // bufferSize of 15 answers kMoreData and 16 succeeds; a bufferSize of 0 never fits.
    if (found->second.size() >= bufferSize) {
        return kMoreData;
    }
    value = found->second;
    return kSuccess;
}

InstallerResult InstallerSession::setFeatureState(std::string_view feature, InstallState state) {
    auto found = features_.find(feature);
    if (found == features_.end()) {
        return kUnknownFeature;
    }
    // A refused state keeps the earlier request, if there is one.
    if (!found->second.allowed.contains(state)) {
        return kFunctionFailed;
    }
    found->second.requested = state;
    return kSuccess;
}

InstallerResult InstallerSession::setTargetPath(std::string_view directory, std::string_view path) {
    auto found = directories_.find(directory);
    if (found == directories_.end()) {
        return kUnknownDirectory;
    }
    // Checked before assigning, so a refused path leaves the previous target in place.
    if (path.empty()) {
        return kInvalidParameter;
    }
    found->second = path;
    return kSuccess;
}

std::optional<std::string> InstallerSession::property(std::string_view name) const {
    auto found = properties_.find(name);
    return found == properties_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<InstallState> InstallerSession::requestedState(std::string_view feature) const {
    auto found = features_.find(feature);
    // requested is itself optional, so a known feature with nothing accepted yet also gives
    // nullopt.
    return found == features_.end() ? std::nullopt : found->second.requested;
}

std::optional<std::string> InstallerSession::targetPath(std::string_view directory) const {
    auto found = directories_.find(directory);
    return found == directories_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace tractview::installer
