// A running installation as custom actions see it. The installer front end
// fills it with the package's properties, features and directories, runs the
// custom actions and reads back the feature states and target paths they set.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/installer/InstallerResult.h"

namespace tractview::installer {

// Install states a feature may be asked for.
enum class InstallState { Advertised = 1, Absent = 2, Local = 3, Source = 4 };

class InstallerSession {
  public:
    // What the front end sets up. Names are matched exactly, case included.
    void setProperty(std::string name, std::string value);
    void removeProperty(std::string_view name);
    // A feature that accepts the states given; by default every state.
    void addFeature(std::string name, std::set<InstallState> allowed = {
                                          InstallState::Advertised, InstallState::Absent,
                                          InstallState::Local, InstallState::Source});
    void addDirectory(std::string name, std::string targetPath = {});

    // What custom actions call. getProperty reads into a buffer of
    // `bufferSize` characters, the terminating NUL included: a value that does
    // not fit answers kMoreData and leaves `value` empty, as does a property
    // that was never set (kUnknownProperty).
    InstallerResult getProperty(std::string_view name, size_t bufferSize, std::string& value) const;
    // kUnknownFeature for a feature the package lacks, kFunctionFailed for a
    // state the feature does not accept.
    InstallerResult setFeatureState(std::string_view feature, InstallState state);
    // kUnknownDirectory for a directory the package lacks, kInvalidParameter
    // for an empty path.
    InstallerResult setTargetPath(std::string_view directory, std::string_view path);

    // What the front end reads back.
    std::optional<std::string> property(std::string_view name) const;
    // The state last asked for; nullopt for an unknown feature or none asked.
    std::optional<InstallState> requestedState(std::string_view feature) const;
    std::optional<std::string> targetPath(std::string_view directory) const;

  private:
    struct Feature {
        std::set<InstallState> allowed;
        std::optional<InstallState> requested;
    };

    std::map<std::string, std::string, std::less<>> properties_;
    std::map<std::string, Feature, std::less<>> features_;
    std::map<std::string, std::string, std::less<>> directories_;
};

}  // namespace tractview::installer
