#include "plugins/draftsrc/source/CadDataSourceFactory.h"

#include <filesystem>
#include <system_error>

#include "platform/sys/FileSystemPath.h"
#include "plugins/draftsrc/source/CadDataSource.h"

namespace draftsrc {

namespace {

constexpr int kMalformed = 5;
constexpr int kNoSuchFolder = 7;
constexpr int kNotAFolder = 8;

}  // namespace

bool CadDataSourceFactory::CanConnect(const std::string& server, const std::string&,
                                      const std::string&, const std::string& database) {
    m_lastError = 0;
    CadDatabaseString parsed;
    if (!server.empty() || database.size() < 5 || !ParseCadDatabaseString(database, parsed) ||
        parsed.folder.empty()) {
        m_lastError = kMalformed;
        return false;
    }
    const std::string folder = tractview::sys::toFileSystemPath(parsed.folder);
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        m_lastError = kNoSuchFolder;
        return false;
    }
    if (!std::filesystem::is_directory(folder, error)) {
        m_lastError = kNotAFolder;
        return false;
    }
    return true;
}

std::unique_ptr<EDataSource> CadDataSourceFactory::CreateDataSource(const std::string& server,
                                                                    const std::string& user,
                                                                    const std::string& password,
                                                                    const std::string& database) {
    if (!CanConnect(server, user, password, database)) {
        return nullptr;
    }
    return std::make_unique<CadDataSource>(database);
}

}  // namespace draftsrc
