/*
 * Helpers behind the plug-in data-source tests. runProgram runs outside tools and returns their
 * output, and PluginRegistry points TRACTVIEW_REGISTRY_DIR at a temporary folder for as long as it
 * lives. realDrawing and writeLineTwin supply a drawing and a shapefile of its lines.
 * ThrowAwayServer drives the pgtest script: start first, then load as often as needed, then stop;
 * load refuses until start has succeeded, and stop does nothing after a failed start.
 */
#include "viewer/mapcomponent/tests/DataSourceFixtures.h"

#include <gdal_utils.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>

#include "plugins/framework/PluginHost.h"
#include "viewer/mapcomponent/DataSourceLink.h"
#include "viewer/mapcomponent/GdalSupport.h"

namespace mapcomponent::test {

// Standard error is merged into the returned output; a run fails if it exceeds 180 seconds,
// crashes or exits non-zero.
std::optional<QString> runProgram(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAll());
}

PluginRegistry::PluginRegistry() {
    // The final 1 overwrites any value already set, so lookups use this object's folder.
    setenv("TRACTVIEW_REGISTRY_DIR", folder_.path().toUtf8().constData(), 1);
}

PluginRegistry::~PluginRegistry() {
    unsetenv("TRACTVIEW_REGISTRY_DIR");
}

bool PluginRegistry::add(const QString& library) {
    PluginHost host(pluginFolder());
    if (!host.RegisterLibrary(host.LibraryPath(library.toStdString()))) {
        error_ = QString::fromStdString(host.GetLastError());
        return false;
    }
    return true;
}

QString realDrawing() {
    const QString data = qEnvironmentVariable("TRACTVIEW_TESTDATA");
    const QString drawing = data + "/cad/dxf/ezdxf_usa.dxf";
    // Empty when TRACTVIEW_TESTDATA is unset or lacks the drawing, so callers can skip.
    return !data.isEmpty() && QFileInfo::exists(drawing) ? drawing : QString();
}

bool writeLineTwin(const QString& dxf, const QString& shp) {
    registerGdalDrivers();
    GDALDatasetH in =
        GDALOpenEx(dxf.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (in == nullptr) {
        return false;
    }
    // -nlt forces line geometry and -select keeps only the Layer field; GDAL reads this list up to
    // the null entry.
    char* args[] = {const_cast<char*>("-f"),
                    const_cast<char*>("ESRI Shapefile"),
                    const_cast<char*>("-nlt"),
                    const_cast<char*>("LINESTRING"),
                    const_cast<char*>("-select"),
                    const_cast<char*>("Layer"),
                    nullptr};
    GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(args, nullptr);
    GDALDatasetH out =
        GDALVectorTranslate(shp.toUtf8().constData(), nullptr, 1, &in, options, nullptr);
    GDALVectorTranslateOptionsFree(options);
    GDALClose(in);
    // The input is closed before this check, so a failed translation leaves no open handle.
    if (out == nullptr) {
        return false;
    }
    GDALClose(out);
    return true;
}

namespace {

QString pgtest() {
    return qEnvironmentVariable("TRACTVIEW_SOURCE_DIR") + "/scripts/pgtest";
}

}  // namespace

bool ThrowAwayServer::start() {
    // mkdtemp replaces the six X characters with a unique name and creates the folder.
    char pattern[] = "/tmp/mapsrv-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return false;
    }
    folder_ = pattern;
    // The port comes from the process id, e.g. pid 123456 gives 50000 + 3456 = 53456, always
    // within 50000..59999.
    port_ = QString::number(50000 + getpid() % 10000);
    const auto line = runProgram("bash", {pgtest(), "start", folder_, "--port", port_});
    if (!line) {
        // Only the folder made above is removed, and rmdir leaves it in place if it is not empty.
        QDir().rmdir(folder_);
        return false;
    }
    // The script's trimmed output is the libpq keyword string returned by libpqConnection().
    connection_ = line->trimmed();
    running_ = true;
    return true;
}

bool ThrowAwayServer::load(const QString& shapefile, const QString& table) {
    // Needs a started server; the layer creation option names the geometry column "geom".
    return running_ && runProgram("ogr2ogr", {"-f", "PostgreSQL", "PG:" + connection_, shapefile,
                                              "-nln", table, "-lco", "GEOMETRY_NAME=geom"});
}

QString ThrowAwayServer::dataSourceName() const {
    return "Kova80:host=" + folder_ + " port=" + port_ + " dbname=postgres user=postgres";
}

void ThrowAwayServer::stop() {
    if (running_) {
        runProgram("bash", {pgtest(), "stop", folder_});
        running_ = false;
    }
}

}  // namespace mapcomponent::test
