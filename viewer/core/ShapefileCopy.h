// Copies a layer's files into another folder, all or nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/profile/AtomicFile.h"

namespace tractview::core {

// The files that make up a layer in its folder (as the project stores it): the image
// file itself, or the shapefile's ".shp", ".shx" and ".dbf" and, when present, its
// ".prj" (coordinate system) and ".cpg" (text encoding). File-system paths.
std::vector<std::string> layerFiles(const std::string& folder, const std::string& dataset,
                                    bool isImage);

// Copies the files under the same names into targetFolder, replacing files there. Each
// file is first written beside its target and renamed into place only once every file
// has been written; the files it replaces are kept aside until every rename has been
// made, and put back when one fails. So the target folder ends with every file new or
// every file as it was; the sources are only read. False, without copying anything,
// when a file is missing, a target is the source itself, or the folder cannot be
// written. `ops` carries the renames; tests make them fail.
bool copyLayerFiles(const std::vector<std::string>& files, const std::string& targetFolder,
                    profile::FileOps& ops = profile::FileOps::system());

}  // namespace tractview::core
