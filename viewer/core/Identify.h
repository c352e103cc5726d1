// The identify and hot-link tools: what lies under a click on the main map.
#pragma once

#include "viewer/mapcomponent/RecordSet.h"

namespace tractview::core {

class frmMain;

// Map distance around a click, in twips of the mouse, within which the tools search.
inline constexpr double kClickTolerance = 70;

// The active layer's features within the click tolerance of (x, y) (twips over the main
// map); none when there is no active feature layer.
mapcomponent::RecordSetPtr searchNearClick(frmMain& main, double x, double y);

// The features under the click, the first one flashed; none after telling the user why.
mapcomponent::RecordSetPtr Identify(frmMain& main, double x, double y);

// Lists the first feature found in the identify window: its fields in the order of the
// layer's table, except "ID".
void IdentifyToolClick(frmMain& main, double x, double y);

// Opens the photograph named by the first feature's hot-link field in a new window.
void HotLinkToolClick(frmMain& main, double x, double y);

}  // namespace tractview::core
