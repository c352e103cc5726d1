#pragma once

#include <QColor>
#include <cstdint>

namespace mapcomponent {

// Colours travel as red + 256 * green + 65536 * blue, as the project database stores them.
using Color = std::uint32_t;

constexpr Color rgbColor(int red, int green, int blue) {
    return Color(red & 0xff) | (Color(green & 0xff) << 8) | (Color(blue & 0xff) << 16);
}

inline QColor toQColor(Color c) {
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

inline Color fromQColor(const QColor& c) {
    return rgbColor(c.red(), c.green(), c.blue());
}

}  // namespace mapcomponent
