#include "plugins/draftsrc/tests/CadTableFeatures.h"

#include <gtest/gtest.h>

#include "plugins/draftsrc/drawings/DrawingCache.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadFeatureSet.h"

namespace draftsrc::test {

std::vector<TableFeature> ReadTableFeatures(const std::string& path, int32_t kind, bool whole) {
    DrawingCache cache;
    CadFeatureSet features(path, SourceKindOfPath(path), kind, cache, CadReadOptions{whole});
    std::vector<TableFeature> result;
    if (!features.Load()) {
        ADD_FAILURE() << "cannot read " << path;
        return result;
    }
    for (long id = 1; id <= features.Count(); ++id) {
        TableFeature& feature = result.emplace_back();
        feature.handle = features.TextValue(id, "Handle");
        feature.entity = features.TextValue(id, "Entity");
        feature.text = features.TextValue(id, "Text");
        features.FeatureBounds(id, feature.bounds);
        ELine line;
        EPolygon polygon;
        EMultiShape& shape = kind == kCadAreas ? static_cast<EMultiShape&>(polygon) : line;
        features.QueryShape(id, shape);
        feature.parts = shape.GetNumParts();
        feature.points = shape.GetPoints();
        for (const ETableField& field : features.Fields().Fields()) {
            feature.values.emplace_back(field.m_name, features.TextValue(id, field.m_name));
        }
    }
    return result;
}

}  // namespace draftsrc::test
