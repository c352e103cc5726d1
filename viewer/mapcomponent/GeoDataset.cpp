#include "viewer/mapcomponent/GeoDataset.h"

#include <gdal.h>
#include <ogr_api.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <map>

#include "platform/sys/FileSystemPath.h"
#include "viewer/mapcomponent/GdalSupport.h"

namespace mapcomponent {

namespace {

// Stores by file, valid while some data set holds them and the file is unchanged.
std::shared_ptr<const FeatureStore> sharedStore(const QString& path) {
    static std::map<QString, std::weak_ptr<const FeatureStore>> stores;
    const QFileInfo info(path);
    const QString key = info.canonicalFilePath() + QLatin1Char('|') + QString::number(info.size()) +
                        QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
    if (auto store = stores[key].lock()) {
        return store;
    }
    std::shared_ptr<const FeatureStore> store = FeatureStore::load(path);
    if (store) {
        stores[key] = store;
    }
    std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
    return store;
}

// Cheap check that OGR reads the file as a layer of points, lines or polygons.
bool readableShapefile(const QString& path) {
    registerGdalDrivers();
    QuietGdalErrors quiet;
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    GDALDatasetH ds = GDALOpenEx(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                 drivers, nullptr, nullptr);
    if (ds == nullptr) {
        return false;
    }
    bool ok = false;
    if (OGRLayerH layer = GDALDatasetGetLayer(ds, 0)) {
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

std::shared_ptr<const FeatureStore> GeoDataset::features() const {
    if (!store_) {
        store_ = allowSharing_ ? sharedStore(path_) : FeatureStore::load(path_);
        if (!store_) {
            store_ = FeatureStore::empty();
        }
    }
    return store_;
}

void DataConnection::setDatabase(const QString& folder) {
    database_ = folder;
    connected_ = false;
}

bool DataConnection::connect() {
    connected_ = !database_.isEmpty() && QFileInfo(fileSystemPath(database_)).isDir();
    return connected_;
}

GeoDatasetPtr DataConnection::findGeoDataset(const QString& name) const {
    if (!connected_ || name.isEmpty()) {
        return nullptr;
    }
    const QString path = QDir(fileSystemPath(database_)).filePath(name + QLatin1String(".shp"));
    if (!QFileInfo(path).isFile() || !readableShapefile(path)) {
        return nullptr;
    }
    return std::make_shared<GeoDataset>(path, name);
}

}  // namespace mapcomponent
