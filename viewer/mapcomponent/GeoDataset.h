#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "viewer/mapcomponent/FeatureStore.h"

namespace mapcomponent {

class DataSourceLink;

// A shapefile or a feature table of a data-source plug-in, found by a data connection.
// Its features are read on first use. With AllowSharing on, every data set of the same
// unchanged file (or the same table of the same data source) shares one copy in memory
// (a main map and its overview map draw the same layers).
class GeoDataset {
  public:
    explicit GeoDataset(QString shpPath, QString name);
    // `table` is open; `label` names it in messages ("<data source>|<table>"); `source`
    // is the data source it was opened on, asked why a read failed.
    GeoDataset(std::shared_ptr<ETable> table, QString name, QString label,
               std::shared_ptr<const DataSourceLink> source = {});

    QString Name() const { return name_; }
    // The shapefile; empty for a table of a data-source plug-in.
    QString path() const { return path_; }
    // False when no file stands behind the data set (a drawing table, a server layer).
    bool hasFile() const { return !table_; }
    // The data source and table for a plug-in's table, the file otherwise.
    QString label() const { return table_ ? label_ : path_; }
    bool allowSharing() const { return allowSharing_; }
    void setAllowSharing(bool share) { allowSharing_ = share; }

    // The shapefile's own system (its .prj); unknown without one, and for a table.
    CoordinateSystem coordinateSystem() const;
    // The system the features are read in (the map's). Points of a shapefile in another
    // known system are moved into it once, when the features are first read; unknown
    // keeps the file's coordinates.
    const CoordinateSystem& targetSystem() const { return target_; }
    void setTargetSystem(const CoordinateSystem& target);

    // Never null: a file that cannot be read gives a store without features.
    std::shared_ptr<const FeatureStore> features() const;

    // True for a table on a server: a drawing pass reads only the features it shows
    // (featuresIn), and the shape type and extent come from the server, so that showing
    // the layer never reads all of it.
    bool readsPerView() const;
    // PointShape, LineShape, PolygonShape; NullShape without data.
    int shapeType() const;
    // Inverted when there is nothing to show. A server layer's is the server's (its
    // statistics when it keeps them).
    Rectangle extent() const;
    // The features of a server layer in a window; nothing, with the reason in `error`,
    // when the server could not answer.
    std::shared_ptr<const FeatureStore> featuresIn(const TableWindow& window, QString* error) const;

  private:
    std::shared_ptr<const FeatureStore> load() const;

    QString path_;
    QString name_;
    std::shared_ptr<ETable> table_;
    QString label_;
    std::shared_ptr<const DataSourceLink> source_;
    bool allowSharing_ = false;
    CoordinateSystem target_;
    mutable std::shared_ptr<const FeatureStore> store_;
};

using GeoDatasetPtr = std::shared_ptr<GeoDataset>;

// A folder of shapefiles, or any data source a registered data-source plug-in accepts
// ("[CADLine]" + a folder of drawings, a server's "Kova80:host=... user=...").
class DataConnection {
  public:
    // The folder as the project stores it (backslashes are accepted), or a data-source
    // name.
    QString database() const { return database_; }
    void setDatabase(const QString& folder);

    // True when the folder exists or a registered plug-in connected to the name.
    bool connect();
    bool connected() const { return connected_; }
    // True when connected to a folder of shapefiles.
    bool isFolder() const { return connected_ && !source_; }
    // Why the last connect() failed; empty when no plug-in recognised the name.
    QString lastError() const { return error_; }
    // For a folder: the data set name + ".shp"; nothing when absent, not connected, or
    // not a readable point, line or polygon shapefile. For a plug-in's data source: the
    // feature table of that name; nothing when it does not open.
    GeoDatasetPtr findGeoDataset(const QString& name) const;
    // The shapefiles of the folder (without ".shp") or the source's tables.
    QStringList geoDatasetNames() const;

  private:
    QString database_;
    bool connected_ = false;
    std::shared_ptr<DataSourceLink> source_;
    QString error_;
};

// The file system path of a path as the project stores it.
QString fileSystemPath(const QString& storedPath);

}  // namespace mapcomponent
