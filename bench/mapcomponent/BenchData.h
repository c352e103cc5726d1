#pragma once

#include <QString>
#include <QTemporaryDir>

#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent::bench {

// The files the benchmarks read, made once per run.
struct BenchData {
    QString gisFolder;    // the shared real data, empty when absent
    QString bigPolygons;  // 49 polygons, 1.3 million vertices (Albers metres)
    QString places;       // 239,356 points (degrees), unzipped into the temporary folder
    Shape texasDegrees;   // Texas from the big polygons, in degrees (about 100,000 vertices)
    QTemporaryDir folder;

    // 3 million generated points in a 1000 x 1000 square, written on first use.
    const QString& millionPoints();

  private:
    QString millionPoints_;
};

// Null when the shared data are absent.
BenchData* benchData();

// Folder and data set name of a .shp path.
QString folderOf(const QString& shp);
QString dataSetOf(const QString& shp);

}  // namespace mapcomponent::bench
