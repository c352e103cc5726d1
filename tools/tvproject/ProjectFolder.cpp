/*
 * Reads and creates the project folder layout: the project file, read as an INI file, the database
 * it names and the data folder below DataPath. openProjectFolder checks the project file and fills
 * a ProjectFolder, which dataFile then uses to turn stored paths into paths of this file system.
 * createProjectFolder builds the database, data folders, logo and manual, writes the project file
 * last, and then reopens the folder through openProjectFolder, so the value it returns is read
 * back the same way as any other project.
 */
#include "tools/tvproject/ProjectFolder.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <fstream>

#include "platform/profile/IniFile.h"
#include "platform/sys/FileSystemPath.h"
#include "tools/tvproject/ProjectError.h"
#include "tools/tvproject/ProjectSchema.h"
#include "tools/tvproject/SqliteStore.h"

namespace tractview::tvproject {

namespace fs = std::filesystem;

namespace {

// A stored path counts as absolute when it starts with a slash or a backslash, or has a colon
// second as in "D:\maps"; "data\x.shp" does not.
bool isAbsoluteStored(const std::string& path) {
    return !path.empty() &&
           (path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':'));
}

// A print logo in the colours of the sample's, so printing finds a picture.
void writePrintLogo(const fs::path& file) {
    // A 160 by 72 white picture with a 4-pixel frame inset by 4 pixels, saved as BMP; a failed
    // save throws.
    QImage logo(160, 72, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setPen(QPen(QColor(140, 130, 91), 4));
    painter.drawRect(4, 4, 151, 63);
    painter.end();
    if (!logo.save(QString::fromStdString(file.string()), "BMP")) {
        throw ProjectError(file.string() + ": cannot write the print logo");
    }
}

}  // namespace

ProjectFolder openProjectFolder(const fs::path& dir) {
    ProjectFolder project;
    project.dir = dir;
    project.projectFile = dir / kProjectFileName;
    std::error_code ec;
    if (!fs::is_regular_file(project.projectFile, ec)) {
        throw ProjectError(project.projectFile.string() + ": no project file");
    }
    const profile::IniFile ini(project.projectFile);
    // A project that lets the user choose among databases is refused before DefaultDb is read,
    // since only a single named database is worked on.
    if (ini.readString("Project", "Multiple") == "Yes") {
        throw ProjectError(project.projectFile.string() +
                           ": Multiple=Yes lets the user choose the database; tvproject works "
                           "on a project file that names one (DefaultDb)");
    }
    project.defaultDb = ini.readString("Project", "DefaultDb");
    if (project.defaultDb.empty()) {
        throw ProjectError(project.projectFile.string() + ": DefaultDb is empty");
    }
    project.dataPath = ini.readString("Project", "DataPath");
    // A DataPath ending in two backslashes loses one, so it joins with stored relative paths the
    // same way as one ending in a single backslash.
    if (project.dataPath.ends_with("\\\\")) {
        project.dataPath.pop_back();
    }
    // The database is taken relative to the project folder, with the separators stored in
    // DefaultDb converted by toFileSystemPath.
    project.database = sys::toFileSystemPath(dir.string() + "/" + project.defaultDb);
    return project;
}

fs::path dataFile(const ProjectFolder& project, const std::string& storedRelative) {
    // Plain concatenation with no separator added: DataPath "data\" and "images\a.bmp" give
    // "data\images\a.bmp", which is relative and so is put below the project folder.
    const std::string joined = project.dataPath + storedRelative;
    if (isAbsoluteStored(joined)) {
        return sys::toFileSystemPath(joined);
    }
    return sys::toFileSystemPath(project.dir.string() + "/" + joined);
}

ProjectFolder createProjectFolder(const fs::path& dir) {
    std::error_code ec;
    // Errors from creating the folder are ignored here; whether the folder exists afterwards is
    // what decides.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        throw ProjectError(dir.string() + ": cannot make the folder");
    }
    const fs::path projectFile = dir / kProjectFileName;
    if (fs::exists(projectFile, ec)) {
        throw ProjectError(projectFile.string() + ": already exists");
    }
    {
        // The block closes the new database once every table is committed in one transaction,
        // before the folders are made; a failure here throws before any project file exists.
        SqliteStore store(dir / kNewDatabaseName, SqliteStore::Mode::CreateNew);
        SqliteStore::Transaction transaction(store);
        createProjectTables(store);
        transaction.commit();
    }
    // Failures to make these folders are ignored; a missing images folder shows up as the print
    // logo error.
    for (const char* folder : {"data", "data/images", "data/pages", "data/documentation"}) {
        fs::create_directories(dir / folder, ec);
    }
    // The same place kPrintLogo names below the new DataPath.
    writePrintLogo(dir / "data/images/ferrow_print_logo.bmp");
    // Start-up opens the user manual and says so when there is none.
    std::ofstream(dir / "data/documentation/userman.html", std::ios::binary)
        << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>User manual</title>"
           "</head>\n<body><h1>User manual</h1>\n<p>Describe the assessment, its maps and "
           "views here.</p>\n</body></html>\n";
    // The project file is written last: a folder with it is a whole project.
    std::ofstream out(projectFile, std::ios::binary);
    // Lines end in CR LF, and DataPath is written as kNewDataPath, which openProjectFolder reads
    // back unchanged.
    out << "[Project]\r\nLocal=Yes\r\nProfile=No\r\nDefaultDb=" << kNewDatabaseName
        << "\r\nMultiple=No\r\nDataPath=" << kNewDataPath << "\r\n";
    // The flush reports a failed write before the folder is reopened.
    if (!out.flush()) {
        throw ProjectError(projectFile.string() + ": cannot write");
    }
    out.close();
    return openProjectFolder(dir);
}

}  // namespace tractview::tvproject
