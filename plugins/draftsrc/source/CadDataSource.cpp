#include "plugins/draftsrc/source/CadDataSource.h"

#include <filesystem>
#include <system_error>

#include "platform/sys/FileSystemPath.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadReadOption.h"
#include "plugins/draftsrc/source/CadWorkspace.h"
#include "plugins/framework/TextCompare.h"

namespace draftsrc {

namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool ParseCadDatabaseString(const std::string& database, CadDatabaseString& parsed) {
    struct Prefix {
        const char* text;
        int32_t featureKind;
    };
    static constexpr Prefix kPrefixes[] = {{"[CAD]", kCadLines},
                                           {"[CADLine]", kCadLines},
                                           {"[CADArea]", kCadAreas},
                                           {"[CADText]", kCadTexts},
                                           {"[CADPoint]", kCadPoints}};
    for (const Prefix& prefix : kPrefixes) {
        if (StartsWithIgnoreCase(database, prefix.text)) {
            parsed.featureKind = prefix.featureKind;
            parsed.folder = Trimmed(database.substr(std::string_view(prefix.text).size()));
            return true;
        }
    }
    return false;
}

CadDataSource::CadDataSource(const std::string& database) {
    CadDatabaseString parsed;
    if (!ParseCadDatabaseString(database, parsed)) {
        return;
    }
    m_folder = parsed.folder;
    m_featureKind = parsed.featureKind;
    m_readsWhole = ReadWholeDrawingsOption();
    std::error_code error;
    m_isOpen = !m_folder.empty() &&
               std::filesystem::is_directory(tractview::sys::toFileSystemPath(m_folder), error);
}

bool CadDataSource::GetWorkspaceNames(std::vector<std::string>& names) {
    // The text after the last "\" or ":" (or "/"), one trailing separator
    // passed over in the search but kept in the name.
    std::size_t end = m_folder.size();
    if (end > 0 && (m_folder[end - 1] == '\\' || m_folder[end - 1] == '/')) {
        --end;
    }
    const std::size_t separator =
        end == 0 ? std::string::npos : m_folder.find_last_of("\\:/", end - 1);
    names.push_back(separator == std::string::npos ? m_folder : m_folder.substr(separator + 1));
    return true;
}

std::unique_ptr<EWorkspace> CadDataSource::OpenWorkspace(const std::string& name) {
    return std::make_unique<CadWorkspace>(this, name, m_folder, m_featureKind);
}

bool CadDataSource::IsFileBased() {
    return true;
}

bool CadDataSource::HasWorkspace(const std::string& name) {
    std::vector<std::string> names;
    GetWorkspaceNames(names);
    return names.size() == 1 && names.front() == name;
}

bool CadDataSource::HasExtendedErrorInfo() {
    return true;
}

void CadDataSource::QueryExtendedErrorInfo(long& code, long&, std::string& message, std::string&) {
    std::lock_guard lock(m_errorLock);
    if (!m_lastError.empty()) {
        code = 1;
        message = m_lastError;
    }
}

void CadDataSource::ClearExtendedErrorInfo() {
    std::lock_guard lock(m_errorLock);
    m_lastError.clear();
}

void CadDataSource::RecordError(std::string message) {
    std::lock_guard lock(m_errorLock);
    m_lastError = std::move(message);
}

}  // namespace draftsrc
