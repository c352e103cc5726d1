// The feature store filled from a feature table of a data-source plug-in: the one way
// drawings and server layers reach the map's drawing, searches and record sets.
#include <QDate>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <numeric>

#include "plugins/framework/FeatureTable.h"
#include "plugins/framework/Table.h"
#include "viewer/mapcomponent/FeatureStore.h"

namespace mapcomponent {

// Multipoints map to the point type; readTable stores each of their points as its own part. Any
// other type gives NullShape, which makes readTable fail.
int shapeTypeOfTable(int tableShapeType) {
    switch (tableShapeType) {
        case EShape::kPoint:
        case EShape::kMultiPoint:
            return PointShape;
        case EShape::kLine:
            return LineShape;
        case EShape::kPolygon:
            return PolygonShape;
        default:
            return NullShape;
    }
}

namespace {

// Booleans read as integers; text and every unlisted type read as strings.
int fieldTypeOf(EFieldTypeEnum type) {
    switch (type) {
        case eFieldTypeInteger:
        case eFieldTypeSmallInteger:
        case eFieldTypeBoolean:
            return IntegerField;
        case eFieldTypeNumeric:
        case eFieldTypeSingle:
        case eFieldTypeDouble:
            return DoubleField;
        case eFieldTypeDate:
            return DateField;
        default:
            return StringField;
    }
}

QVariant variantOf(const EDBValue& value, int type) {
    // A null value of any type becomes an invalid QVariant.
    if (value.IsNull()) {
        return {};
    }
    switch (type) {
        case IntegerField:
            return QVariant(qlonglong(value.GetInteger()));
        case DoubleField:
            return QVariant(value.GetReal());
        case DateField: {
            // Dates travel as the text their source gave: "20240131" or "2024-01-31 ...".
            const QString text = QString::fromStdString(value.GetString());
            // The first 8 characters are tried as a compact date, then the first 10 as ISO. Text
            // that fits neither becomes null rather than a string.
            QDate date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
            if (!date.isValid()) {
                date = QDate::fromString(text.left(10), Qt::ISODate);
            }
            return date.isValid() ? QVariant(date) : QVariant();
        }
        default:
            return QVariant(QString::fromStdString(value.GetString()));
    }
}

// The table's own id and shape fields are offered by every record set already.
bool offeredAsField(const ETableField& field) {
    // Shape and binary fields are left out, and the name test ignores case, so a field named in
    // any mix of cases is also skipped.
    return !field.IsShape() && field.m_type != eFieldTypeBinary &&
           QString::fromStdString(field.m_name)
                   .compare(QLatin1String("FeatureId"), Qt::CaseInsensitive) != 0;
}

// Even-odd test of a point against one ring of flat coordinates.
bool ringContains(const double* xy, std::uint32_t begin, std::uint32_t end, double x, double y) {
    // Counts crossings: each edge whose ends lie on opposite sides of the horizontal through y and
    // that crosses to the right of x flips the result. Starting j at end - 1 includes the closing
    // edge, so the ring need not repeat its first point. The straddle test guarantees yi differs
    // from yj before the division.
    bool inside = false;
    for (std::uint32_t i = begin, j = end - 1; i < end; j = i++) {
        const double xi = xy[2 * i], yi = xy[2 * i + 1];
        const double xj = xy[2 * j], yj = xy[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

}  // namespace

std::shared_ptr<FeatureStore> FeatureStore::loadTable(std::shared_ptr<ETable> table,
                                                      const QString& label) {
    // A null table or one that is not a feature table gives no store, as does a failed read, so a
    // caller never gets a half-filled store.
    if (!table || dynamic_cast<EFeatureTable*>(table.get()) == nullptr) {
        return nullptr;
    }
    std::shared_ptr<FeatureStore> store(new FeatureStore);
    store->path_ = label;
    store->table_ = std::move(table);
    if (!store->readTable(nullptr)) {
        return nullptr;
    }
    return store;
}

std::shared_ptr<FeatureStore> FeatureStore::loadTableWindow(std::shared_ptr<ETable> table,
                                                            const QString& label,
                                                            const TableWindow& window) {
    if (!table || dynamic_cast<EFeatureTable*>(table.get()) == nullptr) {
        return nullptr;
    }
    std::shared_ptr<FeatureStore> store(new FeatureStore);
    store->path_ = label;
    store->table_ = std::move(table);
    // The table lock is held for the whole read and is released on every return path.
    std::lock_guard lock(store->table_->GetLock());
    if (!store->readTable(&window)) {
        return nullptr;
    }
    return store;
}

bool FeatureStore::readTable(const TableWindow* window) {
    auto* features = dynamic_cast<EFeatureTable*>(table_.get());
    std::string shapeField;
    // If several fields are shapes, the last one wins. fields_ keeps the table's order minus the
    // skipped fields, and columns_ gets one empty slot per field so that columns can be filled
    // later.
    for (const ETableField& field : table_->GetFields()) {
        if (field.IsShape()) {
            shapeField = field.m_name;
        } else if (offeredAsField(field)) {
            fields_.push_back({QString::fromStdString(field.m_name), fieldTypeOf(field.m_type)});
        }
    }
    columns_.resize(fields_.size());
    shapeType_ = shapeTypeOfTable(features->GetShapeType());
    // Fails before any record set is opened.
    if (shapeType_ == NullShape) {
        return false;
    }
    // Only the shapes and the window's fields: other attributes are read later, a column
    // at a time.
    std::vector<std::string> columns{shapeField};
    std::vector<std::pair<int, std::vector<QVariant>>> windowColumns;  // field, values
    std::unique_ptr<ERecordSet> records;
    if (window == nullptr) {
        records = table_->CreateRecordSet({}, shapeField.empty() ? nullptr : &columns);
    } else {
        // Window field names that fieldIndex does not know are skipped silently; each known one
        // pairs its field index with the values read alongside the shapes.
        for (const QString& name : window->fields) {
            if (const int field = fieldIndex(name); field >= 0) {
                columns.push_back(fields_[std::size_t(field)].name.toStdString());
                windowColumns.push_back({field, {}});
            }
        }
        const Rectangle& w = window->window;
        // Reads only records whose extents overlap the window rectangle, given as left, bottom,
        // right, top.
        records = features->SearchByShape(ERectangle(w.left, w.bottom, w.right, w.top),
                                          EFeatureTable::kExtentOverlap, true, {}, &columns);
    }
    if (!records || records->HasErr()) {
        return false;
    }
    // Reserves space only for a whole-table read, where the count covers every feature.
    if (const long count = records->GetNumRecords(); count > 0 && window == nullptr) {
        partEnds_.reserve(std::size_t(count));
        boxes_.reserve(std::size_t(count));
        fids_.reserve(std::size_t(count));
    }
    std::unique_ptr<EShape> shape = MakeShapeOfType(features->GetShapeType());
    bool ok = records->MoveFirst();
    for (; ok && !records->IsEOF(); ok = records->MoveNext()) {
        // A cancel leaves ok true, so the read still succeeds with the features gathered so far.
        if (window != nullptr && window->keepGoing && !window->keepGoing()) {
            break;
        }
        EDBValue key;
        // Records without a usable key are skipped before any values are pushed, which keeps the
        // window columns aligned with the features.
        if (!records->QueryKeyValue(key) || key.IsNull()) {
            continue;
        }
        for (auto& [field, values] : windowColumns) {
            const FieldInfo& info = fields_[std::size_t(field)];
            values.push_back(variantOf(records->GetFieldValue(info.name.toStdString()), info.type));
        }
        // Marks where this feature's coordinates and parts begin, so that closeFeature receives
        // only its own span.
        const std::size_t xyStart = xy_.size();
        const std::size_t partStart = pointEnds_.size();
        bool finite = true;
        // Appends one part's vertices and flags the feature if any coordinate is not finite. A
        // part with no vertices adds no entry, so pointEnds_ and shells_ stay parallel and never
        // hold an empty part.
        auto addPart = [&](const EVertex* points, long count, bool shell) {
            for (long i = 0; i < count; ++i) {
                finite = finite && std::isfinite(points[i].x) && std::isfinite(points[i].y);
                xy_.push_back(points[i].x);
                xy_.push_back(points[i].y);
            }
            if (count > 0) {
                pointEnds_.push_back(std::uint32_t(xy_.size() / 2));
                shells_.push_back(shell ? 1 : 0);
            }
        };
        // A feature whose shape is empty or cannot be read still reaches closeFeature with no
        // parts, so it keeps its key and its place.
        if (shape && records->QueryShape(*shape) && !shape->IsEmpty()) {
            if (auto* point = dynamic_cast<const EPoint*>(shape.get())) {
                const EVertex vertex{point->x, point->y};
                addPart(&vertex, 1, true);
            } else if (auto* multi = dynamic_cast<const EMultiShape*>(shape.get())) {
                const std::vector<EVertex>& points = multi->GetPoints();
                const bool rings = shapeType_ == PolygonShape;
                const bool singlePoints = multi->GetShapeType() == EShape::kMultiPoint;
                for (long part = 0; part < multi->GetNumParts(); ++part) {
                    const long start = multi->GetPartStart(part);
                    const long size = multi->GetPartSize(part);
                    // A part whose start or size falls outside the vertex array is dropped.
                    if (start < 0 || size <= 0 || std::size_t(start + size) > points.size()) {
                        continue;
                    }
                    // Each point of a multipoint becomes a part of one vertex, so three points
                    // give three parts.
                    if (singlePoints) {
                        for (long i = 0; i < size; ++i) {
                            addPart(&points[std::size_t(start + i)], 1, true);
                        }
                        continue;
                    }
                    // A ring inside an earlier shell of the same feature is its hole.
                    bool shell = true;
                    // Only this feature's earlier shells are tested, and only with the ring's
                    // first vertex. An outer ring, then a ring starting inside it (a hole), then a
                    // ring outside both (a shell) gives flags 1, 0, 1. A hole listed before its
                    // shell is therefore taken as a shell.
                    if (rings) {
                        const EVertex& first = points[std::size_t(start)];
                        for (std::size_t p = partStart; p < pointEnds_.size() && shell; ++p) {
                            shell = !(shells_[p] != 0 &&
                                      ringContains(xy_.data(), pointBegin(std::uint32_t(p)),
                                                   pointEnds_[p], first.x, first.y));
                        }
                    }
                    addPart(&points[std::size_t(start)], size, shell);
                }
            }
        }
        closeFeature(xyStart, partStart, finite, key.GetInteger());
    }
    if (window != nullptr) {
        // A move that fails (rather than reaching the end) is a failed read: a window cut
        // short would look like an empty area.
        if (!ok || records->HasErr()) {
            // This check also catches an error reported without a failed move.
            return false;
        }
        // Pointers let orderByKey reorder the window's values together with the features.
        std::vector<std::vector<QVariant>*> read;
        for (auto& [field, values] : windowColumns) {
            read.push_back(&values);
        }
        // A spatial search can return records in any order, but the store keeps its features in
        // key order.
        orderByKey(read);
        for (auto& [field, values] : windowColumns) {
            columns_[std::size_t(field)] =
                std::make_unique<std::vector<QVariant>>(std::move(values));
        }
    }
    finish();
    return true;
}

void FeatureStore::orderByKey(std::vector<std::vector<QVariant>*> columns) {
    // Already in key order, so nothing moves, including the columns.
    if (std::is_sorted(fids_.begin(), fids_.end())) {
        return;
    }
    std::vector<std::uint32_t> order(featureCount());
    // The sort is stable, so features with equal keys keep their read order. Keys 7, 3, 5 give the
    // order 1, 2, 0, so the new feature 0 is the old feature 1.
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return fids_[a] < fids_[b]; });
    std::vector<double> xy;
    std::vector<std::uint32_t> pointEnds, partEnds;
    std::vector<std::uint8_t> shells;
    std::vector<Box> boxes;
    std::vector<std::int64_t> fids;
    xy.reserve(xy_.size());
    pointEnds.reserve(pointEnds_.size());
    shells.reserve(shells_.size());
    partEnds.reserve(order.size());
    boxes.reserve(order.size());
    fids.reserve(order.size());
    for (const std::uint32_t f : order) {
        // The flat arrays are rebuilt feature by feature. The end offsets are recomputed from the
        // new arrays rather than copied, because each old offset counted from the old start.
        for (std::uint32_t part = partBegin(f); part < partEnd(f); ++part) {
            xy.insert(xy.end(), xy_.begin() + 2 * std::ptrdiff_t(pointBegin(part)),
                      xy_.begin() + 2 * std::ptrdiff_t(pointEnd(part)));
            pointEnds.push_back(std::uint32_t(xy.size() / 2));
            shells.push_back(shells_[part]);
        }
        partEnds.push_back(std::uint32_t(pointEnds.size()));
        boxes.push_back(boxes_[f]);
        fids.push_back(fids_[f]);
    }
    xy_ = std::move(xy);
    pointEnds_ = std::move(pointEnds);
    shells_ = std::move(shells);
    partEnds_ = std::move(partEnds);
    boxes_ = std::move(boxes);
    fids_ = std::move(fids);
    // Each column must hold one value per feature, indexed by the old feature number; its values
    // are moved into the new order.
    for (std::vector<QVariant>* column : columns) {
        std::vector<QVariant> ordered;
        ordered.reserve(order.size());
        for (const std::uint32_t f : order) {
            ordered.push_back(std::move((*column)[f]));
        }
        *column = std::move(ordered);
    }
}

std::int64_t FeatureStore::featureOfKey(std::int64_t key) const {
    // Builds a cache of (key, feature) pairs sorted by key on first use, and again whenever its
    // size no longer matches the number of features.
    if (keyOrder_.size() != fids_.size()) {
        keyOrder_.clear();
        keyOrder_.reserve(fids_.size());
        for (std::uint32_t f = 0; f < fids_.size(); ++f) {
            keyOrder_.emplace_back(fids_[f], f);
        }
        std::sort(keyOrder_.begin(), keyOrder_.end());
    }
    // Searching with feature 0 finds the first pair with this key, so a duplicated key resolves to
    // its lowest feature. A missing key gives -1.
    const auto found = std::lower_bound(keyOrder_.begin(), keyOrder_.end(),
                                        std::pair<std::int64_t, std::uint32_t>(key, 0));
    return found != keyOrder_.end() && found->first == key ? std::int64_t(found->second) : -1;
}

// The caller must pass a valid field index; the column is read under the table lock.
std::unique_ptr<std::vector<QVariant>> FeatureStore::tableColumn(int field) const {
    std::lock_guard lock(table_->GetLock());
    const std::string name = fields_[field].name.toStdString();
    const std::vector<std::string> columns{name};
    std::unique_ptr<ERecordSet> records = table_->CreateRecordSet({}, &columns);
    if (!records || records->HasErr()) {
        return nullptr;
    }
    // Values are placed by key, so the record order does not matter. Features that get no record
    // stay null, and keys that match no feature are ignored.
    auto values = std::make_unique<std::vector<QVariant>>(featureCount());
    for (bool ok = records->MoveFirst(); ok && !records->IsEOF(); ok = records->MoveNext()) {
        EDBValue key;
        if (!records->QueryKeyValue(key)) {
            continue;
        }
        if (const std::int64_t f = featureOfKey(key.GetInteger()); f >= 0) {
            (*values)[std::size_t(f)] =
                variantOf(records->GetFieldValue(name), fields_[field].type);
        }
    }
    // An error during the scan discards the whole column.
    return records->HasErr() ? nullptr : std::move(values);
}

std::optional<std::vector<bool>> FeatureStore::tableWhere(const QString& clause) const {
    // The clause is passed to the table as text. Only the first field is requested, because only
    // keys are read.
    std::lock_guard lock(table_->GetLock());
    std::vector<std::string> columns;
    if (!fields_.empty()) {
        columns.push_back(fields_.front().name.toStdString());
    }
    std::unique_ptr<ERecordSet> records =
        table_->CreateRecordSet(clause.toStdString(), columns.empty() ? nullptr : &columns);
    // A query error gives nullopt, which callers can tell apart from a query that matches nothing.
    if (!records || !records->GetQueryError().empty() || records->HasErr()) {
        return std::nullopt;
    }
    // One flag per feature, set for each feature whose key came back.
    std::vector<bool> match(featureCount(), false);
    for (bool ok = records->MoveFirst(); ok && !records->IsEOF(); ok = records->MoveNext()) {
        EDBValue key;
        if (records->QueryKeyValue(key)) {
            if (const std::int64_t f = featureOfKey(key.GetInteger()); f >= 0) {
                match[std::size_t(f)] = true;
            }
        }
    }
    if (records->HasErr()) {
        return std::nullopt;
    }
    return match;
}

}  // namespace mapcomponent
