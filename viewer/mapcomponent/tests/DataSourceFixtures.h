// What tests of layers on plug-in tables need: the plug-ins registered in a registry of
// the test's own, a copy of a real drawing, and a throw-away PostGIS server.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace mapcomponent::test {

// Registers the named plug-in libraries of this build ("libdraftsrc.so") in a fresh
// registry folder, set as TRACTVIEW_REGISTRY_DIR until the object goes.
class PluginRegistry {
  public:
    PluginRegistry();
    ~PluginRegistry();
    // False, with the reason in error(), when a library does not register.
    bool add(const QString& library);
    const QString& error() const { return error_; }

  private:
    QTemporaryDir folder_;
    QString error_;
};

// The shared real drawing ezdxf_usa.dxf (map outlines), or empty when the test data is
// not here.
QString realDrawing();

// The lines of a drawing as a shapefile with its "Layer" field, written by GDAL's own
// DXF reader: the same features for comparing a drawing layer with.
bool writeLineTwin(const QString& dxf, const QString& shp);

// A PostgreSQL + PostGIS server on a unix socket in a folder of its own, stopped and
// removed when the object goes.
class ThrowAwayServer {
  public:
    ThrowAwayServer() = default;
    ~ThrowAwayServer() { stop(); }
    ThrowAwayServer(const ThrowAwayServer&) = delete;
    ThrowAwayServer& operator=(const ThrowAwayServer&) = delete;

    // False when no server could start here.
    bool start();
    // Loads a shapefile into a table whose geometry column is "geom".
    bool load(const QString& shapefile, const QString& table);
    // The data-source name of the server for the release-8 plug-in.
    QString dataSourceName() const;
    // The libpq keywords of the superuser's connection.
    const QString& libpqConnection() const { return connection_; }
    void stop();

  private:
    QString folder_;
    QString port_;
    QString connection_;  // libpq keywords
    bool running_ = false;
};

// Runs a program; its output, or nothing when it could not run or failed.
std::optional<QString> runProgram(const QString& program, const QStringList& args);

}  // namespace mapcomponent::test
