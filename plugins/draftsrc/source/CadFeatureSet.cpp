#include "plugins/draftsrc/source/CadFeatureSet.h"

#include <cctype>
#include <cmath>

#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadFeatureRules.h"
#include "plugins/draftsrc/source/CadValues.h"

namespace draftsrc {

namespace {

std::string LowerTail(const std::string& path, std::size_t length) {
    std::string tail = path.size() >= length ? path.substr(path.size() - length) : path;
    for (char& c : tail) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return tail;
}

bool Finite(const CadPoint3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

bool IsDgnDrawingFile(const std::string& path) {
    const auto& isDgn = StandardDrawingReaders().isDgnFile;
    return isDgn && isDgn(path);
}

int32_t SourceKindOfPath(const std::string& path) {
    const std::string extension = LowerTail(path, 3);
    if (extension == "dwg") {
        return kCadSourceDwg;
    }
    if (extension == "dxf") {
        return kCadSourceDxf;
    }
    if (extension == "dgn" || IsDgnDrawingFile(path)) {
        return kCadSourceDgn;
    }
    return kCadSourceByContent;
}

std::string SpatialIndexPath(const std::string& drawingPath, int32_t featureKind) {
    const char* suffix = "dbn";
    switch (featureKind) {
        case kCadPoints:
            suffix = "xbn";
            break;
        case kCadLines:
            suffix = "abn";
            break;
        case kCadAreas:
            suffix = "pbn";
            break;
        case kCadTexts:
            suffix = "tbn";
            break;
        default:
            break;
    }
    const std::size_t keep = drawingPath.size() >= 3 ? drawingPath.size() - 3 : 0;
    return drawingPath.substr(0, keep) + suffix;
}

CadFeatureSet::CadFeatureSet(std::string path, int32_t sourceKind, int32_t featureKind,
                             DrawingCache& cache, CadReadOptions options,
                             std::optional<FileStamp> stamp)
    : path_(std::move(path)),
      indexPath_(SpatialIndexPath(path_, featureKind)),
      featureKind_(featureKind),
      sourceKind_(sourceKind),
      cache_(cache),
      options_(options),
      stamp_(stamp) {}

CadFeatureSet::~CadFeatureSet() {
    if (drawing_ != nullptr) {
        cache_.ReleaseDrawingUse(drawing_);
    }
}

bool CadFeatureSet::Load() {
    fields_.Clear();
    features_.clear();
    bounds_.clear();
    hasBounds_.clear();
    builder_.reset();
    if (drawing_ == nullptr) {
        drawing_ = stamp_ ? cache_.AcquireDrawing(path_, stamp_, &loadError_, options_)
                          : cache_.AcquireDrawing(path_, &loadError_, options_);
    }
    if (drawing_ == nullptr) {
        return false;
    }
    const bool dgnFields = sourceKind_ == kCadSourceDgn;
    const bool dgnDrawing = drawing_->sourceKind == kCadSourceDgn;
    fields_.AddStandardFields(featureKind_, dgnFields);
    CadFeatureRules rules(*drawing_, featureKind_);
    for (const CadEntity* e = drawing_->firstEntity; e != nullptr; e = e->next) {
        if (!WalksKind(featureKind_, e->kind, dgnDrawing) || !rules.BecomesFeature(e)) {
            continue;
        }
        features_.push_back(e);
        if (dgnFields) {
            fields_.AddLinkageFields(GraphicOf(e)->extra);
        }
        const int tags = drawing_->TagCount(e);
        for (int i = 0; i < tags; ++i) {
            fields_.AddAttributeField(*drawing_->TagAt(e, i));
        }
        if (const auto* insert = EntityAs<CadInsert>(e); insert && insert->attributesFollow) {
            ForEachFollowingAttribute(
                e, [&](const CadAttribute& attribute) { fields_.AddAttributeField(attribute); });
        }
    }
    features_.shrink_to_fit();
    builder_ = std::make_unique<CadShapeBuilder>(*drawing_, featureKind_);
    ComputeExtent();
    return true;
}

const CadEntity* CadFeatureSet::Feature(long id) const {
    if (id < 1 || id > Count()) {
        return nullptr;
    }
    return features_[static_cast<std::size_t>(id - 1)];
}

// Header extents when the drawing has sound ones; else the union of the
// features' bounds, or 0 to 100 when there is nothing to go by.
void CadFeatureSet::ComputeExtent() {
    CadPoint3 minimum, maximum;
    drawing_->GetExtents(minimum, maximum);
    const bool valid = Finite(minimum) && Finite(maximum) && minimum.x < maximum.x &&
                       minimum.y < maximum.y && (!drawing_->Is3D() || minimum.z < maximum.z);
    if (valid) {
        extent_ = ERectangle(minimum.x, minimum.y, maximum.x, maximum.y);
        return;
    }
    extent_ = ERectangle(0, 0, 100, 100);
    ComputeBounds();
    bool any = false;
    for (std::size_t i = 0; i < bounds_.size(); ++i) {
        if (!hasBounds_[i]) {
            continue;
        }
        if (!any) {
            extent_ = bounds_[i];
            any = true;
        } else {
            extent_.minX = std::min(extent_.minX, bounds_[i].minX);
            extent_.minY = std::min(extent_.minY, bounds_[i].minY);
            extent_.maxX = std::max(extent_.maxX, bounds_[i].maxX);
            extent_.maxY = std::max(extent_.maxY, bounds_[i].maxY);
        }
    }
}

void CadFeatureSet::ComputeBounds() {
    if (!bounds_.empty() || features_.empty()) {
        return;
    }
    bounds_.resize(features_.size());
    hasBounds_.resize(features_.size());
    for (std::size_t i = 0; i < features_.size(); ++i) {
        builder_->Build(features_[i]);
        hasBounds_[i] = builder_->Bounds(bounds_[i]);
    }
}

bool CadFeatureSet::QueryShape(long id, EShape& shape) {
    const CadEntity* feature = Feature(id);
    if (feature == nullptr) {
        if (auto* multi = dynamic_cast<EMultiShape*>(&shape)) {
            multi->SetEmpty();
        }
        return false;
    }
    builder_->Build(feature);
    return builder_->Fill(shape);
}

bool CadFeatureSet::FeatureBounds(long id, ERectangle& bounds) {
    if (Feature(id) == nullptr) {
        return false;
    }
    ComputeBounds();
    const auto at = static_cast<std::size_t>(id - 1);
    bounds = bounds_[at];
    return hasBounds_[at];
}

std::string CadFeatureSet::TextValue(long id, std::string_view field) const {
    return drawing_ != nullptr ? FeatureTextValue(*drawing_, Feature(id), field)
                               : std::string(kPropertyNotFound);
}

double CadFeatureSet::NumericValue(long id, std::string_view field) const {
    return drawing_ != nullptr ? FeatureNumericValue(*drawing_, Feature(id), field) : 0;
}

}  // namespace draftsrc
