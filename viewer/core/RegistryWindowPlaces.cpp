/*
 * Keeps each window's normal rectangle and maximized flag as text values under one registry key
 * per window, and reads the smoothing setting. Numbers are read through readInt, which accepts
 * only whole decimal text. Every registry failure is caught, so a missing or damaged place simply
 * means none is returned.
 */
#include "viewer/core/RegistryWindowPlaces.h"

#include <charconv>

namespace tractview::core {

namespace {

std::optional<int> readInt(const registry::RegistryKey& key, std::string_view name) {
    const std::optional<std::string> text = key.readValue(name);
    if (!text) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Text with anything after the digits, such as "12px", or a number outside int's range is
    // rejected rather than read in part.
    if (error != std::errc() || end != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool smoothDrawingSetting() {
    try {
        const auto key = registry::Registry().openKey(registry::Hive::CurrentUser, kSettingsKey);
        // A missing key, a missing value (nullopt never equals "0") or any text but "0" leaves
        // smoothing on.
        return !key || key->readValue("Antialiasing") != "0";
    } catch (const registry::RegistryError&) {
        return true;
    }
}

RegistryWindowPlaces::RegistryWindowPlaces(registry::Registry registry, std::string key)
    : registry_(std::move(registry)), key_(std::move(key)) {}

std::string RegistryWindowPlaces::keyOf(const QString& name) const {
    return key_ + "\\" + name.toStdString();
}

std::optional<ui::WindowPlace> RegistryWindowPlaces::load(const QString& name) {
    try {
        const auto key = registry_.openKey(registry::Hive::CurrentUser, keyOf(name));
        if (!key) {
            return std::nullopt;
        }
        const auto left = readInt(*key, "Left"), top = readInt(*key, "Top");
        const auto width = readInt(*key, "Width"), height = readInt(*key, "Height");
        // Any missing value, or a width or height of zero or less, drops the whole place.
        if (!left || !top || !width || !height || *width <= 0 || *height <= 0) {
            return std::nullopt;
        }
        return ui::WindowPlace{QRect(*left, *top, *width, *height),
                               readInt(*key, "Maximized") == 1};
    } catch (const registry::RegistryError&) {
        return std::nullopt;
    }
}

void RegistryWindowPlaces::save(const QString& name, const ui::WindowPlace& place) {
    try {
        // Creates the key if it is absent, so the first save of a window works.
        registry::RegistryKey key = registry_.createKey(registry::Hive::CurrentUser, keyOf(name));
        key.writeValue("Left", std::to_string(place.normal.left()));
        key.writeValue("Top", std::to_string(place.normal.top()));
        key.writeValue("Width", std::to_string(place.normal.width()));
        key.writeValue("Height", std::to_string(place.normal.height()));
        key.writeValue("Maximized", place.maximized ? "1" : "0");
    } catch (const registry::RegistryError&) {
        // Not worth a message: the window opens as at a first start next time.
    }
}

}  // namespace tractview::core
