/*
 * Loads a shapefile's geometry into flat arrays and reads its attributes only on demand. read puts
 * every feature's coordinates into xy_, marks the end of each part in pointEnds_ and each
 * feature's parts in partEnds_, and optionally reprojects each feature as it goes. finish then
 * trims the arrays and builds a packed R-tree over features that have geometry. A feature's index
 * is its position in load order, and fids_ keeps its GDAL id. column and where reread the
 * still-open dataset and map rows back by walking fids in ascending order. Stores backed by a
 * table answer those two through tableColumn and tableWhere instead.
 */
#include "viewer/mapcomponent/FeatureStore.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_spatialref.h>
#include <ogr_srs_api.h>

#include <QDate>
#include <algorithm>
#include <cmath>

#include "platform/dbase/DecodedOpen.h"
#include "viewer/mapcomponent/GdalSupport.h"
#include "viewer/mapcomponent/ShpVertexCount.h"

namespace mapcomponent {

namespace {

int shapeTypeOf(OGRwkbGeometryType type) {
    // wkbFlatten drops Z and M flags, so 3D and measured types map like flat ones. Collections and
    // other types become NullShape.
    switch (wkbFlatten(type)) {
        case wkbPoint:
        case wkbMultiPoint:
            return PointShape;
        case wkbLineString:
        case wkbMultiLineString:
            return LineShape;
        case wkbPolygon:
        case wkbMultiPolygon:
            return PolygonShape;
        default:
            return NullShape;
    }
}

int fieldTypeOf(OGRFieldType type) {
    // Every integer width maps to IntegerField and both date types to DateField; any other type is
    // read as text.
    switch (type) {
        case OFTInteger:
        case OFTInteger64:
            return IntegerField;
        case OFTReal:
            return DoubleField;
        case OFTDate:
        case OFTDateTime:
            return DateField;
        default:
            return StringField;
    }
}

// Attribute texts come out as UTF-8 from the code page the table names, as in the
// table window and the field lister.
GDALDatasetH openShapefile(const QString& path) {
    registerGdalDrivers();
    return GDALDataset::ToHandle(
        tractview::dbase::openDecoded(path.toStdString(), GDAL_OF_READONLY, nullptr));
}

QVariant fieldValue(OGRFeatureH feature, int i, int type) {
    // Unset and null fields both become an invalid QVariant, which the layer's choosers treat as
    // no value.
    if (!OGR_F_IsFieldSetAndNotNull(feature, i)) {
        return {};
    }
    switch (type) {
        case IntegerField:
            return QVariant(qlonglong(OGR_F_GetFieldAsInteger64(feature, i)));
        case DoubleField:
            return QVariant(OGR_F_GetFieldAsDouble(feature, i));
        case DateField: {
            int y = 0, m = 0, d = 0, hh = 0, mm = 0, tz = 0;
            float ss = 0;
            // Time and zone are read and discarded. Parts that make no valid date, such as month
            // 0, give an invalid QVariant.
            OGR_F_GetFieldAsDateTimeEx(feature, i, &y, &m, &d, &hh, &mm, &ss, &tz);
            const QDate date(y, m, d);
            return date.isValid() ? QVariant(date) : QVariant();
        }
        default:
            return QVariant(QString::fromUtf8(OGR_F_GetFieldAsString(feature, i)));
    }
}

// Appends the points of one line string or ring; false when a coordinate is not finite.
bool appendPoints(OGRGeometryH g, std::vector<double>& xy) {
    const int n = OGR_G_GetPointCount(g);
    // A geometry without points adds nothing and counts as finite.
    if (n <= 0) {
        return true;
    }
    const std::size_t start = xy.size();
    xy.resize(start + 2 * std::size_t(n));
    // The stride of two doubles writes x and y interleaved into the new tail; Z is not requested.
    OGR_G_GetPoints(g, &xy[start], 2 * sizeof(double), &xy[start + 1], 2 * sizeof(double), nullptr,
                    0);
    // Only the newly appended coordinates are checked.
    return std::all_of(xy.begin() + std::ptrdiff_t(start), xy.end(),
                       [](double v) { return std::isfinite(v); });
}

}  // namespace

FeatureStore::~FeatureStore() {
    // The handle may come from load or from a later openLayer.
    if (dataset_ != nullptr) {
        GDALClose(static_cast<GDALDatasetH>(dataset_));
    }
}

std::shared_ptr<FeatureStore> FeatureStore::load(const QString& shpPath,
                                                 const CoordinateSystem& target) {
    // GDAL errors are kept quiet for the whole load. Null is returned when the file does not open,
    // has no first layer, or read finds no shape type.
    QuietGdalErrors quiet;
    std::shared_ptr<FeatureStore> store(new FeatureStore);
    store->path_ = shpPath;
    store->dataset_ = openShapefile(shpPath);
    if (store->dataset_ == nullptr) {
        return nullptr;
    }
    OGRLayerH layer = GDALDatasetGetLayer(static_cast<GDALDatasetH>(store->dataset_), 0);
    if (layer == nullptr) {
        return nullptr;
    }
    // The transform goes from the layer's own reference to the target; read treats a null
    // transform as no reprojection.
    const auto transform = CoordinateTransform::between(
        CoordinateSystem::fromReference(
            OGRSpatialReference::FromHandle(OGR_L_GetSpatialRef(layer))),
        target);
    if (!store->read(layer, transform.get())) {
        return nullptr;
    }
    return store;
}

std::shared_ptr<const FeatureStore> FeatureStore::empty() {
    // Built once and shared; it has no dataset, fields or features.
    static const std::shared_ptr<const FeatureStore> none(new FeatureStore);
    return none;
}

bool FeatureStore::read(void* layerHandle, CoordinateTransform* transform) {
    auto layer = static_cast<OGRLayerH>(layerHandle);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
        OGRFieldDefnH fd = OGR_FD_GetFieldDefn(defn, i);
        // Fields are recorded first so that column can later name what to read. columns_ gets one
        // empty slot per field.
        fields_.push_back(
            {QString::fromUtf8(OGR_Fld_GetNameRef(fd)), fieldTypeOf(OGR_Fld_GetType(fd))});
    }
    columns_.resize(fields_.size());
    shapeType_ = shapeTypeOf(OGR_L_GetGeomType(layer));

    // Geometry only: the attributes are read later, a column at a time.
    const char* const ignored[] = {"OGR_STYLE", nullptr};
    // All names are converted before any pointer is taken; both vectors outlive the
    // OGR_L_SetIgnoredFields call that uses the pointers.
    std::vector<QByteArray> names;
    std::vector<const char*> ignore;
    for (const FieldInfo& f : fields_) {
        names.push_back(f.name.toUtf8());
    }
    for (const QByteArray& n : names) {
        ignore.push_back(n.constData());
    }
    ignore.push_back(ignored[0]);
    ignore.push_back(nullptr);
    OGR_L_SetIgnoredFields(layer, ignore.data());
    OGR_L_ResetReading(layer);

    // Sized once: growing by doubling would copy the vertices and touch fresh memory twice.
    xy_.reserve(2 * shpVertexCount(path_));
    // Without forcing, the count may come back as -1 when it is not cheap to get; clamping makes
    // that reserve nothing.
    const auto features = std::size_t(std::max<GIntBig>(0, OGR_L_GetFeatureCount(layer, FALSE)));
    partEnds_.reserve(features);
    boxes_.reserve(features);
    fids_.reserve(features);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        const std::size_t xyStart = xy_.size();
        const std::size_t partStart = pointEnds_.size();
        bool finite = true;
        // Parts with no points are not recorded, so every pointEnds_ entry closes a non-empty
        // part. shells_ is 1 for an outer ring and for any non-ring part. finite accumulates
        // across all of a feature's parts.
        auto addPart = [&](OGRGeometryH g, bool shell) {
            const std::size_t before = xy_.size();
            finite = appendPoints(g, xy_) && finite;
            if (xy_.size() > before) {
                pointEnds_.push_back(std::uint32_t(xy_.size() / 2));
                shells_.push_back(shell ? 1 : 0);
            }
        };
        auto addPolygon = [&](OGRGeometryH polygon) {
            for (int r = 0; r < OGR_G_GetGeometryCount(polygon); ++r) {
                // A polygon's first ring is its shell and the rest are holes.
                addPart(OGR_G_GetGeometryRef(polygon, r), r == 0);
            }
        };
        if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
            const int type = shapeTypeOf(OGR_G_GetGeometryType(g));
            // When the layer names no usable type, the first feature with geometry sets it. Later
            // features of another kind keep no points.
            if (shapeType_ == NullShape) {
                shapeType_ = type;
            }
            const OGRwkbGeometryType flat = wkbFlatten(OGR_G_GetGeometryType(g));
            if (type != shapeType_) {
                // A part of another kind cannot be drawn with the layer's symbol.
            } else if (flat == wkbPoint || flat == wkbLineString) {
                addPart(g, true);
            } else if (flat == wkbPolygon) {
                addPolygon(g);
            } else {
                // In a multi geometry, each child polygon adds all its rings and each other child
                // adds one part.
                for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i) {
                    OGRGeometryH child = OGR_G_GetGeometryRef(g, i);
                    if (wkbFlatten(OGR_G_GetGeometryType(child)) == wkbPolygon) {
                        addPolygon(child);
                    } else {
                        addPart(child, true);
                    }
                }
            }
        }
        // The feature's coordinates are transformed in one call. A failed transform marks them
        // non-finite, so closeFeature drops them; coordinates already non-finite are not
        // transformed.
        if (transform != nullptr && finite) {
            finite = transform->apply(xy_.data() + xyStart, (xy_.size() - xyStart) / 2);
        }
        // Every feature gets an entry, even one without geometry, so feature indices stay aligned
        // with load order and fids_.
        closeFeature(xyStart, partStart, finite, OGR_F_GetFID(feature));
        OGR_F_Destroy(feature);
    }
    // The ignore list is cleared so that later reads see every field.
    OGR_L_SetIgnoredFields(layer, nullptr);
    if (shapeType_ == NullShape) {
        return false;
    }
    finish();
    return true;
}

// Closes the feature whose points start at `xyStart` and parts at `partStart`: a
// feature with a coordinate that is not finite, or past the 32-bit limits, keeps
// no points; the feature's box, the store's extent and its id are recorded.
void FeatureStore::closeFeature(std::size_t xyStart, std::size_t partStart, bool finite,
                                std::int64_t fid) {
    // Point indices are 32-bit, so a feature that pushes the coordinate count or part count past
    // UINT32_MAX loses its points, like a non-finite one.
    if (!finite || xy_.size() > std::size_t(UINT32_MAX) ||
        pointEnds_.size() >= std::size_t(UINT32_MAX)) {
        xy_.resize(xyStart);
        pointEnds_.resize(partStart);
        shells_.resize(partStart);
    }
    // A feature without points keeps an all-zero box and does not grow the extent.
    Box box{0, 0, 0, 0};
    if (xy_.size() > xyStart) {
        box = {xy_[xyStart], xy_[xyStart + 1], xy_[xyStart], xy_[xyStart + 1]};
        for (std::size_t i = xyStart; i < xy_.size(); i += 2) {
            box.minX = std::min(box.minX, xy_[i]);
            box.maxX = std::max(box.maxX, xy_[i]);
            box.minY = std::min(box.minY, xy_[i + 1]);
            box.maxY = std::max(box.maxY, xy_[i + 1]);
        }
        // The Rectangle is built from minX, maxY, maxX, minY in that order.
        extent_ = extent_.united(Rectangle(box.minX, box.maxY, box.maxX, box.minY));
    }
    // singleParts_ stays true only while every feature has at most one part.
    singleParts_ = singleParts_ && pointEnds_.size() - partStart <= 1;
    // Entry f is the end of feature f's parts in pointEnds_; the previous entry is their start.
    partEnds_.push_back(std::uint32_t(pointEnds_.size()));
    boxes_.push_back(box);
    fids_.push_back(fid);
}

void FeatureStore::finish() {
    // The arrays stay as long as the layer; trim what the sizing overestimated.
    xy_.shrink_to_fit();
    pointEnds_.shrink_to_fit();
    shells_.shrink_to_fit();
    partEnds_.shrink_to_fit();
    boxes_.shrink_to_fit();
    fids_.shrink_to_fit();

    // The ids are feature indices, so index searches answer f directly.
    std::vector<Box> boxes;
    std::vector<std::uint32_t> ids;
    for (std::uint32_t f = 0; f < featureCount(); ++f) {
        if (hasGeometry(f)) {
            boxes.push_back(boxes_[f]);
            ids.push_back(f);
        }
    }
    index_ = PackedRTree(boxes, ids);
}

Shape FeatureStore::shape(std::uint32_t f) const {
    if (f >= featureCount()) {
        return {};
    }
    // The shape is rebuilt by copying; starts are offsets into the copied points. An index out of
    // range or a feature with no points gives an empty Shape.
    std::vector<Point> points;
    std::vector<std::uint32_t> starts;
    std::vector<bool> shells;
    for (std::uint32_t part = partBegin(f); part < partEnd(f); ++part) {
        starts.push_back(std::uint32_t(points.size()));
        shells.push_back(partIsShell(part));
        for (std::uint32_t i = pointBegin(part); i < pointEnd(part); ++i) {
            points.push_back({xy_[2 * i], xy_[2 * i + 1]});
        }
    }
    if (points.empty()) {
        return {};
    }
    return Shape::fromParts(shapeType_, std::move(points), std::move(starts), std::move(shells));
}

Point FeatureStore::labelPoint(std::uint32_t f) const {
    if (f >= featureCount() || !hasGeometry(f)) {
        return {};
    }
    // Polygons use the centroid of the whole shape.
    if (shapeType_ == PolygonShape) {
        return shape(f).Centroid();
    }
    const std::uint32_t part = partBegin(f);
    // Other shapes use the middle vertex of the first part. Example: points 10 to 14 (pointEnd 15)
    // give (10 + 15 - 1) / 2 = 12; a point part gives its only vertex.
    const std::uint32_t mid = (pointBegin(part) + pointEnd(part) - 1) / 2;
    return {xy_[2 * mid], xy_[2 * mid + 1]};
}

int FeatureStore::fieldIndex(const QString& name) const {
    // The match is case-insensitive and the first match wins; no match gives -1.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            return int(i);
        }
    }
    return -1;
}

void* FeatureStore::openLayer() const {
    if (dataset_ == nullptr) {
        // The method is const but may reopen the dataset; the handle is then kept for later calls
        // and for the destructor.
        dataset_ = openShapefile(path_);
    }
    return dataset_ == nullptr ? nullptr
                               : GDALDatasetGetLayer(static_cast<GDALDatasetH>(dataset_), 0);
}

const std::vector<QVariant>& FeatureStore::column(int field) const {
    static const std::vector<QVariant> none;
    if (field < 0 || std::size_t(field) >= fields_.size()) {
        return none;
    }
    // Columns are cached per field, so only the first call for a field reads the source.
    if (columns_[field]) {
        return *columns_[field];
    }
    if (table_) {
        auto values = tableColumn(field);
        if (!values) {
            // Not kept: the table may answer again later (a server back on line).
            unread_.assign(featureCount(), QVariant());
            // unread_ is overwritten on each failed read, so the returned values are those of the
            // latest failure.
            return unread_;
        }
        columns_[field] = std::move(values);
        return *columns_[field];
    }
    // Features the file does not return stay invalid.
    auto values = std::make_unique<std::vector<QVariant>>(featureCount());
    QuietGdalErrors quiet;
    if (auto layer = static_cast<OGRLayerH>(openLayer())) {
        // Every other field and the geometry are ignored, so each row decodes only the requested
        // column.
        std::vector<QByteArray> names;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (int(i) != field) {
                names.push_back(fields_[i].name.toUtf8());
            }
        }
        names.push_back("OGR_GEOMETRY");
        std::vector<const char*> ignore;
        for (const QByteArray& n : names) {
            ignore.push_back(n.constData());
        }
        ignore.push_back(nullptr);
        OGR_L_SetIgnoredFields(layer, ignore.data());
        OGR_L_ResetReading(layer);
        std::uint32_t next = 0;  // features come in file order, as when they were loaded
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            const std::int64_t fid = OGR_F_GetFID(feature);
            // next moves past stored ids below the current fid. A file fid with no stored feature
            // sets nothing. Example: stored fids 0, 1, 2 and file fids 0, 2 fill features 0 and 2,
            // while 1 stays invalid.
            while (next < featureCount() && fids_[next] < fid) {
                ++next;
            }
            if (next < featureCount() && fids_[next] == fid) {
                (*values)[next] = fieldValue(feature, field, fields_[field].type);
            }
            OGR_F_Destroy(feature);
        }
        OGR_L_SetIgnoredFields(layer, nullptr);
    }
    columns_[field] = std::move(values);
    return *columns_[field];
}

std::optional<std::vector<bool>> FeatureStore::where(const QString& clause) const {
    // A blank clause gives all true. Otherwise the vector starts all false and only the fids the
    // filter returns are set.
    std::vector<bool> match(featureCount(), clause.trimmed().isEmpty());
    if (clause.trimmed().isEmpty()) {
        return match;
    }
    if (table_) {
        return tableWhere(clause);
    }
    QuietGdalErrors quiet;
    auto layer = static_cast<OGRLayerH>(openLayer());
    // A clause that OGR rejects gives nullopt, which search turns into an empty record set.
    if (layer == nullptr ||
        OGR_L_SetAttributeFilter(layer, clause.toUtf8().constData()) != OGRERR_NONE) {
        return std::nullopt;
    }
    const char* const ignore[] = {"OGR_GEOMETRY", nullptr};
    OGR_L_SetIgnoredFields(layer, const_cast<const char**>(ignore));
    OGR_L_ResetReading(layer);
    std::uint32_t next = 0;
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        const std::int64_t fid = OGR_F_GetFID(feature);
        // Only the fid is needed, so the feature is freed at once.
        OGR_F_Destroy(feature);
        while (next < featureCount() && fids_[next] < fid) {
            ++next;
        }
        if (next < featureCount() && fids_[next] == fid) {
            match[next] = true;
        }
    }
    OGR_L_SetIgnoredFields(layer, nullptr);
    // Clearing both leaves the layer unfiltered for the next column or where call.
    OGR_L_SetAttributeFilter(layer, nullptr);
    return match;
}

std::size_t FeatureStore::memoryBytes() const {
    // shells_ is counted as one byte per entry. The attribute columns that column caches are not
    // counted.
    std::size_t bytes = sizeof(*this) + xy_.capacity() * sizeof(double) +
                        pointEnds_.capacity() * sizeof(std::uint32_t) + shells_.capacity() +
                        partEnds_.capacity() * sizeof(std::uint32_t) +
                        boxes_.capacity() * sizeof(Box) + fids_.capacity() * sizeof(std::int64_t) +
                        index_.memoryBytes();
    return bytes;
}

}  // namespace mapcomponent
