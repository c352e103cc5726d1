#include "viewer/mapcomponent/FeatureLayer.h"

#include <algorithm>
#include <numeric>

#include "viewer/mapcomponent/FeatureDrawing.h"
#include "viewer/mapcomponent/SpatialSearch.h"

namespace mapcomponent {

// The cast is unchecked, so type code 0 must only ever be answered by a FeatureLayer.
FeatureLayer* Layer::asFeatureLayer() {
    return LayerType() == 0 ? static_cast<FeatureLayer*>(this) : nullptr;
}

FeatureLayer::FeatureLayer() = default;

void FeatureLayer::setGeoDataset(GeoDatasetPtr dataset) {
    dataset_ = std::move(dataset);
    const int type = shapeType();
    // Only the symbol's kind follows the new geometry: points take markers, lines take lines, and
    // polygons or no data take fills. The symbol's other settings are kept.
    symbol_.SymbolType = type == PointShape  ? MarkerSymbol
                         : type == LineShape ? LineSymbol
                                             : FillSymbol;
}

std::shared_ptr<const FeatureStore> FeatureLayer::store() const {
    // Without a dataset, the shared empty store is used, so callers never see null.
    return dataset_ ? dataset_->features() : FeatureStore::empty();
}

int FeatureLayer::shapeType() const {
    return dataset_ ? dataset_->shapeType() : NullShape;
}

Rectangle FeatureLayer::extent() const {
    return dataset_ ? dataset_->extent() : Rectangle::none();
}

std::shared_ptr<const FeatureStore> FeatureLayer::storeToDraw(DrawContext& ctx) const {
    // Datasets read whole return their loaded store unchanged.
    if (!dataset_ || !dataset_->readsPerView()) {
        return store();
    }
    // The window is the view extent plus the fields to read. Its checkpoint goes through
    // ctx.tick(), so a cancel also stops the read, and the read's checks count toward the pass's
    // batch.
    TableWindow window{ctx.view.extent(), {}, [&ctx] { return ctx.tick(); }};
    if (renderer_) {
        // The renderer's field is requested so that value maps, class breaks and labels have their
        // column in the window store.
        window.fields.push_back(renderer_->Field);
    }
    QString error;
    std::shared_ptr<const FeatureStore> shown = dataset_->featuresIn(window, &error);
    if (!shown) {
        // The reason goes to the pass, and the layer draws nothing from an empty store.
        ctx.fail(error);
        return FeatureStore::empty();
    }
    return shown;
}

RecordSetPtr FeatureLayer::Records() const {
    auto data = store();
    std::vector<std::uint32_t> all(data->featureCount());
    // Every index from 0 to featureCount - 1, including features without geometry.
    std::iota(all.begin(), all.end(), 0u);
    return std::make_shared<RecordSet>(data, std::move(all));
}

template <class Search>
RecordSetPtr FeatureLayer::search(const QString& expression, Search&& spatial) const {
    auto data = store();
    std::optional<std::vector<bool>> filter;
    // A blank expression means no filter: the spatial step gets null.
    if (!expression.trimmed().isEmpty()) {
        filter = data->where(expression);
        if (!filter) {
            // An invalid where clause returns an empty set without running the spatial step.
            return std::make_shared<RecordSet>(data, std::vector<std::uint32_t>{});
        }
    }
    return std::make_shared<RecordSet>(data, spatial(*data, filter ? &*filter : nullptr));
}

RecordSetPtr FeatureLayer::SearchExpression(const QString& expression) const {
    // Without a spatial test, a blank expression returns every feature, as Records does.
    return search(expression, [](const FeatureStore& data, const std::vector<bool>* filter) {
        std::vector<std::uint32_t> found;
        for (std::uint32_t f = 0; f < data.featureCount(); ++f) {
            if (filter == nullptr || (*filter)[f]) {
                found.push_back(f);
            }
        }
        return found;
    });
}

RecordSetPtr FeatureLayer::SearchByDistance(const Shape& shape, double distance,
                                            const QString& expression) const {
    // The lambda captures by reference; it only runs inside search, while those arguments are
    // still alive.
    return search(expression, [&](const FeatureStore& data, const std::vector<bool>* filter) {
        return searchByDistance(data, shape, distance, filter);
    });
}

RecordSetPtr FeatureLayer::SearchShape(const Shape& shape, int method,
                                       const QString& expression) const {
    return search(expression, [&](const FeatureStore& data, const std::vector<bool>* filter) {
        return searchByShape(data, shape, method, filter);
    });
}

namespace {

// Union of one search per record of a record set.
template <class One>
std::vector<std::uint32_t> searchEach(const RecordSet& shapes, One&& one) {
    // An empty record set gives an empty result.
    std::vector<std::uint32_t> all;
    // Each record's shape is rebuilt from the other set's store by its feature index.
    const FeatureStore& source = *shapes.store();
    for (std::uint32_t f : shapes.features()) {
        std::vector<std::uint32_t> found = one(source.shape(f));
        all.insert(all.end(), found.begin(), found.end());
    }
    // Sorting and removing duplicates give ascending, duplicate-free indices even when records'
    // results overlap.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

}  // namespace

RecordSetPtr FeatureLayer::SearchByDistance(const RecordSet& shapes, double distance,
                                            const QString& expression) const {
    return search(expression, [&](const FeatureStore& data, const std::vector<bool>* filter) {
        return searchEach(shapes, [&](const Shape& shape) {
            return searchByDistance(data, shape, distance, filter);
        });
    });
}

RecordSetPtr FeatureLayer::SearchShape(const RecordSet& shapes, int method,
                                       const QString& expression) const {
    return search(expression, [&](const FeatureStore& data, const std::vector<bool>* filter) {
        return searchEach(
            shapes, [&](const Shape& shape) { return searchByShape(data, shape, method, filter); });
    });
}

namespace {

// The renderer's symbols as a layer draws them: those without a size take the layer
// symbol's.
template <class SymbolRenderer>
std::vector<Symbol> symbolsOnLayer(SymbolRenderer& renderer, int count, const Symbol& layerSymbol) {
    // The symbols are copies, so neither the renderer nor the layer symbol changes. A negative
    // count gives an empty vector.
    std::vector<Symbol> symbols;
    symbols.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        symbols.push_back(renderer.symbol(i));
        // sizeOnLayer lets a symbol without a size take the layer symbol's size.
        symbols.back().size = sizeOnLayer(symbols.back(), layerSymbol);
    }
    return symbols;
}

}  // namespace

void FeatureLayer::draw(DrawContext& ctx) {
    auto data = storeToDraw(ctx);
    const std::vector<std::uint32_t> features = featuresInView(*data, ctx.view);
    if (!renderer_) {
        mapcomponent::drawFeatures(ctx, *data, features,
                                   [this](std::uint32_t) { return &symbol_; });
        return;
    }
    // An unknown field gives index -1, and column(-1) is empty, so the value-map and class-break
    // choosers return null for every feature and nothing is drawn.
    const int field = data->fieldIndex(renderer_->Field);
    switch (renderer_->kind()) {
        case Renderer::Kind::Label:
            drawLabels(ctx, *data, features, static_cast<const LabelRenderer&>(*renderer_));
            return;
        case Renderer::Kind::ValueMap: {
            auto& map = static_cast<ValueMapRenderer&>(*renderer_);
            // The vector lives until this case returns, and the chooser hands out pointers into it
            // while drawFeatures runs.
            const std::vector<Symbol> symbols = symbolsOnLayer(map, map.ValueCount(), symbol_);
            const std::vector<QVariant>& values = data->column(field);
            mapcomponent::drawFeatures(ctx, *data, features, [&](std::uint32_t f) -> const Symbol* {
                if (f >= values.size() || !values[f].isValid()) {
                    return nullptr;
                }
                // Values are matched as trimmed text; a value not in the map skips the feature.
                const int i = map.indexOf(values[f].toString().trimmed());
                return i < 0 ? nullptr : &symbols[std::size_t(i)];
            });
            return;
        }
        case Renderer::Kind::ClassBreaks: {
            auto& breaks = static_cast<ClassBreaksRenderer&>(*renderer_);
            // n breaks split values into n + 1 classes; classOf's answer indexes this vector
            // directly, so it must lie in 0..BreakCount().
            const std::vector<Symbol> symbols =
                symbolsOnLayer(breaks, breaks.BreakCount() + 1, symbol_);
            const std::vector<QVariant>& values = data->column(field);
            mapcomponent::drawFeatures(ctx, *data, features, [&](std::uint32_t f) -> const Symbol* {
                if (f >= values.size() || !values[f].isValid()) {
                    return nullptr;
                }
                // Missing values are skipped above. A text value that is not a number converts to
                // 0.
                return &symbols[std::size_t(breaks.classOf(values[f].toDouble()))];
            });
            return;
        }
    }
}

void FeatureLayer::drawFeatures(DrawContext& ctx, const std::vector<std::uint32_t>& features,
                                const Symbol& symbol) const {
    // Indices refer to store(), the whole loaded store, not to a per-view window.
    mapcomponent::drawFeatures(ctx, *store(), features,
                               [&symbol](std::uint32_t) { return &symbol; });
}

}  // namespace mapcomponent
