/*
 * Finds shapefiles in a folder, or feature tables through a data-source plug-in, and reads their
 * features into FeatureStore objects on first use. connect decides between a folder and a plug-in
 * source, and findGeoDataset then builds a GeoDataset for a file path or an opened table. features
 * caches its store in store_. With sharing on, it goes through a process-wide map keyed by file
 * identity and target system. Server tables skip the full read and ask the server under the
 * table's lock.
 */
#include "viewer/mapcomponent/GeoDataset.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_spatialref.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "platform/sys/FileSystemPath.h"
#include "plugins/framework/FeatureTable.h"
#include "viewer/mapcomponent/DataSourceLink.h"
#include "viewer/mapcomponent/GdalSupport.h"

namespace mapcomponent {

namespace {

// Stores by file (or table), valid while some data set holds them and the file is
// unchanged.
std::shared_ptr<const FeatureStore> sharedStore(
    const QString& key, const std::function<std::shared_ptr<const FeatureStore>()>& load) {
    // Weak pointers keep no store alive, so a store is freed when its last data set lets go, and a
    // later request reads it again.
    static std::map<QString, std::weak_ptr<const FeatureStore>> stores;
    if (auto store = stores[key].lock()) {
        return store;
    }
    std::shared_ptr<const FeatureStore> store = load();
    if (store) {
        stores[key] = store;
    }
    // operator[] above inserted an empty entry for an unseen key. This drops it, along with other
    // expired entries, when the load failed, so the next call tries again.
    std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
    return store;
}

// Identity of a file's current contents: canonical path, size and modification time, so a
// rewritten file gets a new key and is read afresh.
QString fileKey(const QString& path) {
    const QFileInfo info(path);
    return info.canonicalFilePath() + QLatin1Char('|') + QString::number(info.size()) +
           QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Cheap check that OGR reads the file as a layer of points, lines or polygons.
bool readableShapefile(const QString& path) {
    registerGdalDrivers();
    QuietGdalErrors quiet;
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    // Only the shapefile driver is offered, so a file that only another driver could read is
    // rejected.
    GDALDatasetH ds = GDALOpenEx(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                 drivers, nullptr, nullptr);
    if (ds == nullptr) {
        return false;
    }
    bool ok = false;
    if (OGRLayerH layer = GDALDatasetGetLayer(ds, 0)) {
        // wkbFlatten drops the Z and M flags, so the 3D variants of these types pass too.
        switch (wkbFlatten(OGR_L_GetGeomType(layer))) {
            case wkbPoint:
            case wkbMultiPoint:
            case wkbLineString:
            case wkbMultiLineString:
            case wkbPolygon:
            case wkbMultiPolygon:
                ok = true;
                break;
            default:
                break;
        }
    }
    GDALClose(ds);
    return ok;
}

}  // namespace

QString fileSystemPath(const QString& storedPath) {
    return QString::fromStdString(tractview::sys::toFileSystemPath(storedPath.toStdString()));
}

GeoDataset::GeoDataset(QString shpPath, QString name)
    : path_(std::move(shpPath)), name_(std::move(name)) {}

GeoDataset::GeoDataset(std::shared_ptr<ETable> table, QString name, QString label,
                       std::shared_ptr<const DataSourceLink> source)
    : name_(std::move(name)),
      table_(std::move(table)),
      label_(std::move(label)),
      source_(std::move(source)) {}

std::shared_ptr<const FeatureStore> GeoDataset::load() const {
    if (table_) {
        return FeatureStore::loadTable(table_, label_);
    }
    return FeatureStore::load(path_, target_);
}

CoordinateSystem GeoDataset::coordinateSystem() const {
    if (table_) {
        return {};
    }
    registerGdalDrivers();
    QuietGdalErrors quiet;
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    GDALDatasetH ds = GDALOpenEx(path_.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                 drivers, nullptr, nullptr);
    if (ds == nullptr) {
        return {};
    }
    CoordinateSystem system;
    if (OGRLayerH layer = GDALDatasetGetLayer(ds, 0)) {
        system = CoordinateSystem::fromReference(
            OGRSpatialReference::FromHandle(OGR_L_GetSpatialRef(layer)));
    }
    GDALClose(ds);
    return system;
}

void GeoDataset::setTargetSystem(const CoordinateSystem& target) {
    // Only a different system drops the cached store; the next features() call then reads again
    // into the new target.
    if (!target.isSame(target_)) {
        target_ = target;
        store_.reset();
    }
}

std::shared_ptr<const FeatureStore> GeoDataset::features() const {
    if (!store_) {
        // Handed to sharedStore, which calls it only when no live store is held under the key.
        const auto loader = [this] { return load(); };
        if (!allowSharing_) {
            store_ = load();
        } else {
            // The same file read into another system is another store.
            const QString key = table_ ? QLatin1String("table|") + label_
                                       : fileKey(path_) + QLatin1Char('|') + target_.wkt();
            store_ = sharedStore(key, loader);
        }
        // A failed read caches the shared empty store, so the file is not retried until
        // setTargetSystem changes the target.
        if (!store_) {
            store_ = FeatureStore::empty();
        }
    }
    return store_;
}

bool GeoDataset::readsPerView() const {
    // All four must hold: a plug-in table, a known source, a server source and an EFeatureTable.
    // The casts in shapeType and extent rely on this.
    return table_ && source_ && source_->isServer() &&
           dynamic_cast<EFeatureTable*>(table_.get()) != nullptr;
}

int GeoDataset::shapeType() const {
    if (!readsPerView()) {
        return features()->shapeType();
    }
    std::lock_guard lock(table_->GetLock());
    return shapeTypeOfTable(dynamic_cast<EFeatureTable&>(*table_).GetShapeType());
}

Rectangle GeoDataset::extent() const {
    if (!readsPerView()) {
        return features()->extent();
    }
    std::lock_guard lock(table_->GetLock());
    const ERectangle e = dynamic_cast<EFeatureTable&>(*table_).GetExtent();
    // An empty or non-finite server extent becomes the inverted rectangle, as for a store without
    // geometry.
    if (e.IsEmpty() || !std::isfinite(e.minX) || !std::isfinite(e.minY) || !std::isfinite(e.maxX) ||
        !std::isfinite(e.maxY)) {
        return Rectangle::none();
    }
    // Rectangle takes left, top, right, bottom with y growing upward, so maxY is the top.
    return Rectangle(e.minX, e.maxY, e.maxX, e.minY);
}

std::shared_ptr<const FeatureStore> GeoDataset::featuresIn(const TableWindow& window,
                                                           QString* error) const {
    std::shared_ptr<const FeatureStore> store =
        FeatureStore::loadTableWindow(table_, label_, window);
    if (!store && error != nullptr) {
        // Example: label "src|roads" with no reason from the source gives "src|roads did not
        // answer".
        const QString reason = source_ ? source_->lastError() : QString();
        *error = reason.isEmpty() ? QStringLiteral("%1 did not answer").arg(label_)
                                  : QStringLiteral("%1: %2").arg(label_, reason);
    }
    return store;
}

void DataConnection::setDatabase(const QString& folder) {
    database_ = folder;
    connected_ = false;
    source_.reset();
    error_.clear();
}

bool DataConnection::connect() {
    source_.reset();
    error_.clear();
    // A stored path naming an existing folder connects at once, without asking any plug-in.
    connected_ = !database_.isEmpty() && QFileInfo(fileSystemPath(database_)).isDir();
    if (!connected_ && !database_.isEmpty()) {
        // Not a folder: a data-source name one of the registered plug-ins may accept.
        source_ = DataSourceLink::open(database_, &error_);
        connected_ = source_ != nullptr;
    }
    return connected_;
}

GeoDatasetPtr DataConnection::findGeoDataset(const QString& name) const {
    if (!connected_ || name.isEmpty()) {
        return nullptr;
    }
    if (source_) {
        std::shared_ptr<ETable> table = source_->openTable(name);
        if (!table) {
            return nullptr;
        }
        // The label joins the source name and the table name with '|'. It names the table in
        // featuresIn's messages and keys the shared store.
        return std::make_shared<GeoDataset>(std::move(table), name,
                                            source_->name() + QLatin1Char('|') + name, source_);
    }
    const QString path = QDir(fileSystemPath(database_)).filePath(name + QLatin1String(".shp"));
    // Requires both a regular file and a point, line or polygon first layer; the probe opens the
    // file once more.
    if (!QFileInfo(path).isFile() || !readableShapefile(path)) {
        return nullptr;
    }
    return std::make_shared<GeoDataset>(path, name);
}

QStringList DataConnection::geoDatasetNames() const {
    if (!connected_) {
        return {};
    }
    if (source_) {
        return source_->tableNames();
    }
    QStringList names;
    const QDir folder(fileSystemPath(database_));
    // Sorted by name. completeBaseName keeps inner dots, so a.b.shp lists as a.b.
    for (const QFileInfo& file :
         folder.entryInfoList({QStringLiteral("*.shp")}, QDir::Files, QDir::Name)) {
        names.push_back(file.completeBaseName());
    }
    return names;
}

}  // namespace mapcomponent
