#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugins/draftsrc/drawings/DrawingCache.h"
#include "plugins/draftsrc/source/CadFieldList.h"
#include "plugins/draftsrc/source/CadShapeBuilder.h"
#include "plugins/framework/Shapes.h"

// The features of one CAD table: the records of the shared drawing that are
// features of the table's kind, in walk order (feature ids 1 to count), the
// fields they need, their extent and their shapes. Not thread-safe: the
// table serialises its use under its lock.

namespace draftsrc {

// Whether the file is a DGN design file by its content.
bool IsDgnDrawingFile(const std::string& path);
// 1 DWG, 2 DXF, 3 DGN by the extension in any case; other extensions 3 when
// the file is a DGN file, else 0.
int32_t SourceKindOfPath(const std::string& path);
// The spatial index file of a feature kind: the drawing path with its last
// three characters replaced.
std::string SpatialIndexPath(const std::string& drawingPath, int32_t featureKind);

class CadFeatureSet {
  public:
    // `path` is a file-system path and `sourceKind` what SourceKindOfPath
    // answers for it. A stamp of the file, taken by the caller just before,
    // spares the cache another look at the file; without one the cache looks.
    CadFeatureSet(std::string path, int32_t sourceKind, int32_t featureKind, DrawingCache& cache,
                  CadReadOptions options = {}, std::optional<FileStamp> stamp = std::nullopt);
    ~CadFeatureSet();
    CadFeatureSet(const CadFeatureSet&) = delete;
    CadFeatureSet& operator=(const CadFeatureSet&) = delete;

    // Acquires the drawing and finds the features, their fields and extent.
    // False, with no fields and no features, when no drawing came.
    bool Load();

    int32_t FeatureKind() const { return featureKind_; }
    int32_t SourceKind() const { return sourceKind_; }
    const CadDrawing* Drawing() const { return drawing_; }
    // Why the last load gave no drawing: the file and the reason.
    const std::string& LoadError() const { return loadError_; }
    long Count() const { return static_cast<long>(features_.size()); }
    // The feature's record; null for ids outside 1 to the count.
    const CadEntity* Feature(long id) const;
    const CadFieldList& Fields() const { return fields_; }
    const ERectangle& Extent() const { return extent_; }
    const std::string& IndexPath() const { return indexPath_; }

    // Fills the shape with the feature's geometry; false (shape emptied) for
    // an id that is not a feature.
    bool QueryShape(long id, EShape& shape);
    // The bounds of the feature's points; false when it has none.
    bool FeatureBounds(long id, ERectangle& bounds);

    std::string TextValue(long id, std::string_view field) const;
    double NumericValue(long id, std::string_view field) const;

  private:
    void ComputeExtent();
    void ComputeBounds();

    std::string path_;
    std::string indexPath_;
    int32_t featureKind_;
    int32_t sourceKind_;
    DrawingCache& cache_;
    CadReadOptions options_;
    std::optional<FileStamp> stamp_;
    CadDrawing* drawing_ = nullptr;
    std::string loadError_;
    std::vector<const CadEntity*> features_;
    CadFieldList fields_;
    ERectangle extent_;
    std::vector<ERectangle> bounds_;  // per feature, made on first need
    std::vector<bool> hasBounds_;
    std::unique_ptr<CadShapeBuilder> builder_;
};

}  // namespace draftsrc
