// The mouse cursors of the map windows, chosen by number as the tools store
// them.
#pragma once

#include <QCursor>

namespace tractview::ui {

namespace cursor {
inline constexpr int Default = 0;
inline constexpr int CrossHair = 2;
inline constexpr int IconPointer = 4;
inline constexpr int Hourglass = 11;
inline constexpr int ArrowHourglass = 13;
inline constexpr int ArrowQuestion = 14;
inline constexpr int ZoomIn = 51;
inline constexpr int ZoomOut = 52;
inline constexpr int PanHand = 53;
inline constexpr int Panning = 54;
inline constexpr int Identify = 55;
inline constexpr int HotLink = 57;
}  // namespace cursor

// The cursor for a code: 0 the default, 1 to 15 the system cursors (arrow,
// cross-hair, I-beam, icon, the sizing arrows, up arrow, hourglass, no-drop,
// arrow with hourglass, arrow with question mark), 51 to 57 the map tools'
// own (zoom in, zoom out, open hand, closed hand, identify, hot link). Codes
// without a cursor, 56 among them, give the default. The drawn cursors need a
// QGuiApplication.
QCursor cursorForCode(int code);

}  // namespace tractview::ui
