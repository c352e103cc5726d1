/*
 * Keeps the value and break lists and their parallel symbol arrays for two renderers.
 * ValueMapRenderer picks a symbol by exact text match. ClassBreaksRenderer picks a class by
 * counting the breaks a value exceeds. Both can fill their symbols with generated colours, and the
 * class renderer can also fill them with generated sizes.
 */
#include "viewer/mapcomponent/Renderer.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace mapcomponent {

namespace {

// Distinct colours for new values: hues a golden angle apart.
Color paletteColor(int i) {
    // Hue steps of 137.508 degrees: i = 1 gives 137, i = 2 gives 275, i = 3 gives 52.
    const int hue = int(std::fmod(i * 137.508, 360.0));
    return fromQColor(QColor::fromHsv(hue, 160, 220));
}

Color blend(Color from, Color to, double t) {
    const QColor a = toQColor(from), b = toQColor(to);
    // Linear per channel and rounded, so t = 0.5 between red 0 and 255 gives 128.
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return rgbColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

}  // namespace

void ValueMapRenderer::setValueCount(int count) {
    count = std::max(count, 0);
    const int before = ValueCount();
    values_.resize(std::size_t(count));
    symbols_.resize(std::size_t(count));
    // Only indices added now get a palette colour and size 0; shrinking simply drops the tail.
    for (int i = before; i < count; ++i) {
        symbols_[i].color = paletteColor(i);
        symbols_[i].size = 0;
    }
}

QString ValueMapRenderer::Value(int i) const {
    return i >= 0 && i < ValueCount() ? values_[i] : QString();
}

void ValueMapRenderer::setValue(int i, const QString& value) {
    if (i >= 0 && i < ValueCount()) {
        values_[i] = value;
    }
}

Symbol& ValueMapRenderer::symbol(int i) {
    // Out-of-range indices share this static symbol, so the caller always gets a reference.
    static Symbol outOfRange;
    Symbol& s = i >= 0 && i < ValueCount() ? symbols_[i] : outOfRange;
    // SymbolType is copied on every call, so a symbol's type follows the renderer's.
    s.SymbolType = SymbolType;
    return s;
}

int ValueMapRenderer::indexOf(const QString& text) const {
    const auto it = std::find(values_.begin(), values_.end(), text);
    return it == values_.end() ? -1 : int(it - values_.begin());
}

void ClassBreaksRenderer::setBreakCount(int count) {
    count = std::max(count, 0);
    breaks_.resize(std::size_t(count));
    symbols_.resize(std::size_t(count) + 1);
}

double ClassBreaksRenderer::Break(int i) const {
    return i >= 0 && i < BreakCount() ? breaks_[i] : 0;
}

void ClassBreaksRenderer::setBreak(int i, double value) {
    if (i >= 0 && i < BreakCount()) {
        breaks_[i] = value;
    }
}

Symbol& ClassBreaksRenderer::symbol(int i) {
    static Symbol outOfRange;
    Symbol& s = i >= 0 && i < int(symbols_.size()) ? symbols_[i] : outOfRange;
    s.SymbolType = SymbolType;
    return s;
}

int ClassBreaksRenderer::classOf(double value) const {
    int i = 0;
    // Linear scan over ascending breaks, where a value equal to a break stays in the lower class.
    // With breaks 10 and 20, the value 10 gives 0, 15 gives 1 and 25 gives 2.
    while (i < BreakCount() && value > breaks_[i]) {
        ++i;
    }
    return i;
}

void ClassBreaksRenderer::rampColors(Color from, Color to) {
    const std::size_t n = symbols_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // t runs i / (n - 1), so three symbols get 0, 0.5 and 1; a lone symbol gets from.
        symbols_[i].color = blend(from, to, n > 1 ? double(i) / double(n - 1) : 0.0);
    }
}

void ClassBreaksRenderer::sizeSymbols(double from, double to) {
    const std::size_t n = symbols_.size();
    for (std::size_t i = 0; i < n; ++i) {
        symbols_[i].size = from + (to - from) * (n > 1 ? double(i) / double(n - 1) : 0.0);
    }
}

}  // namespace mapcomponent
