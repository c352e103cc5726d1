#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "viewer/mapcomponent/DrawContext.h"
#include "viewer/mapcomponent/FeatureStore.h"
#include "viewer/mapcomponent/Renderer.h"
#include "viewer/mapcomponent/Symbol.h"

namespace mapcomponent {

// Chooses the symbol of a feature; null skips it.
using SymbolChooser = std::function<const Symbol*(std::uint32_t feature)>;

// Features of the store that meet the view, in feature order.
std::vector<std::uint32_t> featuresInView(const FeatureStore& store, const MapView& view);

// Draws the given features. Features smaller than a pixel become one pixel; vertices
// closer than half a pixel to the previous one are dropped; geometry far outside the
// view is clipped before it reaches the painter. Stops when the context is cancelled.
void drawFeatures(DrawContext& ctx, const FeatureStore& store,
                  const std::vector<std::uint32_t>& features, const SymbolChooser& chooser);

// Writes the renderer's field at each feature's label point.
void drawLabels(DrawContext& ctx, const FeatureStore& store,
                const std::vector<std::uint32_t>& features, const LabelRenderer& labels);

// Draws one shape (tracking layer events, shapes drawn by the host).
void drawShape(DrawContext& ctx, const Shape& shape, const Symbol& symbol);

}  // namespace mapcomponent
