#pragma once

#include <QString>
#include <memory>

#include "viewer/mapcomponent/GeoDataset.h"
#include "viewer/mapcomponent/Layer.h"
#include "viewer/mapcomponent/RecordSet.h"
#include "viewer/mapcomponent/Renderer.h"
#include "viewer/mapcomponent/Symbol.h"

namespace mapcomponent {

// A layer of features drawn with its symbol, or with its renderer when it has one.
// Searches answer a record set in feature order, empty when nothing matches or when the
// expression is not a valid where clause. Expressions are OGR SQL where clauses.
// A layer on a server reads, for each drawing pass, only the features the view shows;
// when the server cannot answer it draws nothing and tells the pass why.
class FeatureLayer : public Layer {
  public:
    FeatureLayer();

    int LayerType() const override { return 0; }
    // 21 points, 22 lines, 23 polygons; 0 without data.
    int shapeType() const;

    GeoDatasetPtr geoDataset() const { return dataset_; }
    void setGeoDataset(GeoDatasetPtr dataset);

    Symbol& symbol() { return symbol_; }
    const Symbol& symbol() const { return symbol_; }
    std::shared_ptr<Renderer> RENDERER() const { return renderer_; }
    void setRenderer(std::shared_ptr<Renderer> renderer) { renderer_ = std::move(renderer); }

    RecordSetPtr Records() const;
    RecordSetPtr SearchExpression(const QString& expression) const;
    RecordSetPtr SearchByDistance(const Shape& shape, double distance,
                                  const QString& expression) const;
    // Features within the distance of any record of another record set.
    RecordSetPtr SearchByDistance(const RecordSet& shapes, double distance,
                                  const QString& expression) const;
    // Method codes: see SearchMethod.
    RecordSetPtr SearchShape(const Shape& shape, int method, const QString& expression) const;
    // Features in the relation with any record of another record set.
    RecordSetPtr SearchShape(const RecordSet& shapes, int method, const QString& expression) const;

    Rectangle extent() const override;
    void draw(DrawContext& ctx) override;
    // Draws some of this layer's features with a given symbol.
    void drawFeatures(DrawContext& ctx, const std::vector<std::uint32_t>& features,
                      const Symbol& symbol) const;

    std::shared_ptr<const FeatureStore> store() const;

  private:
    // What a pass draws: the whole store, or for a server layer the features the view
    // shows, read now.
    std::shared_ptr<const FeatureStore> storeToDraw(DrawContext& ctx) const;
    template <class Search>
    RecordSetPtr search(const QString& expression, Search&& spatial) const;

    GeoDatasetPtr dataset_;
    Symbol symbol_;
    std::shared_ptr<Renderer> renderer_;
};

}  // namespace mapcomponent
