// A project folder as the viewer sees it when it is the program folder: the
// project file tractview.qop, the project database it names, and the data
// folder its DataPath names.
#pragma once

#include <filesystem>
#include <string>

namespace tractview::tvproject {

inline constexpr char kProjectFileName[] = "tractview.qop";
inline constexpr char kNewDatabaseName[] = "project.db";
inline constexpr char kNewDataPath[] = "data\\";
// Where printing looks for its logo, below DataPath.
inline constexpr char kPrintLogo[] = "images\\ferrow_print_logo.bmp";

struct ProjectFolder {
    std::filesystem::path dir;
    std::filesystem::path projectFile;
    std::string defaultDb;           // as stored
    std::string dataPath;            // as stored, one of two trailing backslashes dropped
    std::filesystem::path database;  // on this file system
};

// Reads the project file of `dir`. Throws ProjectError when there is none, when
// it lets the user choose among several databases, or when it names none.
ProjectFolder openProjectFolder(const std::filesystem::path& dir);

// Stored data path + stored relative path, by plain concatenation as the
// viewer joins them, as a path of this file system (a relative DataPath is
// below the project folder).
std::filesystem::path dataFile(const ProjectFolder& project, const std::string& storedRelative);

// Creates the project file, an empty project database with every table, the
// data folder and a print logo in `dir` (made when missing). Throws
// ProjectError when `dir` already holds a project file or database.
ProjectFolder createProjectFolder(const std::filesystem::path& dir);

}  // namespace tractview::tvproject
