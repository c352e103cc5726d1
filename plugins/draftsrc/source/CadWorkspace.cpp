/*
 * Presents a folder of drawing files as a workspace of feature tables. GetTableNames lists the
 * regular, non-hidden files it takes for drawings, either by extension or by DGN content, and
 * lists them sorted. OpenTable builds a CadTable over one file name with the data source, folder
 * and feature kind fixed at construction. The user data object is made from the data source, the
 * workspace name with ".META" appended, and the name.
 */
#include "plugins/draftsrc/source/CadWorkspace.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/sys/FileSystemPath.h"
#include "plugins/draftsrc/source/CadFeatureSet.h"
#include "plugins/draftsrc/source/CadTable.h"
#include "plugins/framework/FeatureTable.h"

namespace draftsrc {

namespace {

// The last four characters are compared ignoring case, so "PLAN.DWG" is accepted. Names shorter
// than four characters are never drawings.
bool HasDrawingExtension(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".dwg" || extension == ".dxf" || extension == ".dgn";
}

}  // namespace

// m_name is declared before m_userData, so it is already set when m_userData is built. The later
// initialisers must read m_name, because name has been moved from.
CadWorkspace::CadWorkspace(EDataSource* dataSource, std::string name, std::string folder,
                           int32_t featureKind)
    : m_name(std::move(name)),
      m_userData(dataSource, m_name + ".META", m_name),
      m_dataSource(dataSource),
      m_folder(std::move(folder)),
      m_featureKind(featureKind) {}

bool CadWorkspace::GetTableNames(std::vector<std::string>& names, const ERuntimeClass* kind) {
    // A null kind means any kind. Any class other than the feature table class lists nothing and
    // returns false.
    if (kind != nullptr && kind != &EFeatureTable::classEFeatureTable) {
        return false;
    }
    const std::filesystem::path folder = tractview::sys::toFileSystemPath(m_folder);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // A folder that cannot be read returns false, and names is left unchanged.
    if (error) {
        return false;
    }
    // Listed in name order, as the folder listings of the drawings' home
    // system give them.
    std::vector<std::string> found;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        // An entry whose type cannot be read counts as not a regular file and is skipped.
        std::error_code typeError;
        if (name.empty() || name.front() == '.' || !entry.is_regular_file(typeError)) {
            continue;  // hidden files and folders
        }
        // Trailing spaces are cut from the name before the extension test and before it is listed,
        // so "plan.dxf  " is tested and listed as "plan.dxf".
        name.erase(name.find_last_not_of(' ') + 1);
        // The content test runs only for names without a drawing extension, because || stops at
        // the first true result.
        if (HasDrawingExtension(name) || IsDgnDrawingFile((folder / name).string())) {
            found.push_back(std::move(name));
        }
    }
    // The sort is by byte value, so upper-case names come before lower-case ones. The sorted names
    // are appended after whatever names already held.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
    return true;
}

std::unique_ptr<ETable> CadWorkspace::OpenTable(const std::string& name) {
    return std::make_unique<CadTable>(m_dataSource, m_folder, name, m_featureKind);
}

const ERuntimeClass* CadWorkspace::GetDefaultTableKind() {
    return &EFeatureTable::classEFeatureTable;
}

std::string CadWorkspace::GetName() {
    return m_name;
}

EUserData* CadWorkspace::GetUserData() {
    return &m_userData;
}

}  // namespace draftsrc
