#pragma once

#include <QString>
#include <memory>

#include "viewer/mapcomponent/FeatureStore.h"

namespace mapcomponent {

// A shapefile found by a data connection. Its features are read on first use. With
// AllowSharing on, every data set of the same unchanged file shares one copy in memory
// (a main map and its overview map draw the same layers).
class GeoDataset {
  public:
    explicit GeoDataset(QString shpPath, QString name);

    QString Name() const { return name_; }
    QString path() const { return path_; }
    bool allowSharing() const { return allowSharing_; }
    void setAllowSharing(bool share) { allowSharing_ = share; }

    // Never null: a file that cannot be read gives a store without features.
    std::shared_ptr<const FeatureStore> features() const;

  private:
    QString path_;
    QString name_;
    bool allowSharing_ = false;
    mutable std::shared_ptr<const FeatureStore> store_;
};

using GeoDatasetPtr = std::shared_ptr<GeoDataset>;

// A folder of shapefiles.
class DataConnection {
  public:
    // The folder as the project stores it; backslashes are accepted.
    QString database() const { return database_; }
    void setDatabase(const QString& folder);

    // True when the folder exists.
    bool connect();
    bool connected() const { return connected_; }
    // The data set name + ".shp" in the folder; nothing when absent, not connected, or not
    // a readable point, line or polygon shapefile.
    GeoDatasetPtr findGeoDataset(const QString& name) const;

  private:
    QString database_;
    bool connected_ = false;
};

// The file system path of a path as the project stores it.
QString fileSystemPath(const QString& storedPath);

}  // namespace mapcomponent
