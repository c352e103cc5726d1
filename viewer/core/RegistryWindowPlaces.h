// Window places kept in the current user's registry hive, one key per window:
//   <key>\<window name>  Left, Top, Width, Height (pixels), Maximized ("1" or "0")
#pragma once

#include <string>

#include "platform/registry/Registry.h"
#include "platform/ui/WindowPlacement.h"

namespace tractview::core {

// Where the program keeps its window places, and its drawing settings.
inline constexpr const char* kWindowPlacesKey = "Software\\tractview\\Windows";
inline constexpr const char* kSettingsKey = "Software\\tractview\\Settings";

// The "Antialiasing" value of the settings key: "0" draws maps without smoothing; a missing
// value or an unreadable registry leaves it on.
bool smoothDrawingSetting();

class RegistryWindowPlaces : public ui::WindowPlaceStore {
  public:
    // key: the path under the current user's hive, e.g. "Software\\tractview\\Windows".
    RegistryWindowPlaces(registry::Registry registry, std::string key);

    // Nothing when the key or a value is missing or damaged, or the hive cannot be read.
    std::optional<ui::WindowPlace> load(const QString& name) override;
    // A place that cannot be written is dropped: the window simply opens as at a first start.
    void save(const QString& name, const ui::WindowPlace& place) override;

  private:
    std::string keyOf(const QString& name) const;

    registry::Registry registry_;
    std::string key_;
};

}  // namespace tractview::core
