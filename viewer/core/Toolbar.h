// The main window's toolbar as data: its buttons in order, the tools and their
// cursors, and which buttons the active layer's record enables.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tractview::core {

struct Theme;

enum class ButtonKind { Action, Tool, Toggle };

struct ToolbarButton {
    const char* key;
    const char* toolTip;  // empty: none
    const char* picture;  // key in the toolbar's image list
    ButtonKind kind;
    int tool;  // tool number for tools, else -1
};

// The buttons, left to right.
const std::vector<ToolbarButton>& toolbarButtons();

// Tool numbers.
namespace tool {
inline constexpr int ZoomIn = 0;
inline constexpr int ZoomOut = 1;
inline constexpr int Pan = 2;
inline constexpr int Identify = 3;
inline constexpr int HotLink = 4;
inline constexpr int SelectFeatures = 5;
inline constexpr int FeatureRecord = 6;
inline constexpr int Rationale = 8;
}  // namespace tool

// The map cursor code of a tool; zoom in's for an unknown one.
int toolCursor(int toolNumber);

// The tool a pressed button stands for: its own for tool keys, zoom in for any other.
int toolOfKey(const std::string& key);

// The twelve buttons the active layer decides, and whether each is enabled for
// `active` (null: no active layer, all disabled).
std::map<std::string, bool> layerButtonStates(const Theme* active);

// The buttons OpenMap disables while a map loads.
const std::vector<std::string>& buttonsDisabledWhileLoading();

// The rationale tool belongs to the two assessment maps.
bool rationaleEnabledFor(const std::string& mapName);

}  // namespace tractview::core
