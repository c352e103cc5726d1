#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugins/framework/DataSource.h"

namespace draftsrc {

// A database string split into its feature kind and folder.
struct CadDatabaseString {
    int32_t featureKind = 0;
    std::string folder;  // as given, blanks around it trimmed
};

// Reads the "[CAD]", "[CADLine]", "[CADArea]", "[CADText]" or "[CADPoint]"
// prefix (any case) and the folder after it; false without a known prefix.
bool ParseCadDatabaseString(const std::string& database, CadDatabaseString& parsed);

// A folder of drawings opened for one feature kind. Its one workspace is
// the folder.
class CadDataSource : public EDataSource {
  public:
    explicit CadDataSource(const std::string& database);

    bool IsOpen() const { return m_isOpen; }
    int32_t GetFeatureKind() const { return m_featureKind; }
    const std::string& GetFolder() const { return m_folder; }
    // Whether its tables read their drawings whole (the option, when the
    // data source was made).
    bool ReadsWhole() const { return m_readsWhole; }

    // The folder's last component.
    bool GetWorkspaceNames(std::vector<std::string>& names) override;
    std::unique_ptr<EWorkspace> OpenWorkspace(const std::string& name) override;
    bool IsFileBased() override;
    bool HasWorkspace(const std::string& name) override;
    bool HasExtendedErrorInfo() override;
    void QueryExtendedErrorInfo(long& code, long& extendedCode, std::string& message,
                                std::string& sqlMessage) override;
    void ClearExtendedErrorInfo() override;

    // Remembers why a drawing of the folder could not be read.
    void RecordError(std::string message);

  private:
    bool m_isOpen = false;
    std::string m_folder;
    int32_t m_featureKind = 0;
    bool m_readsWhole = false;
    std::mutex m_errorLock;
    std::string m_lastError;
};

}  // namespace draftsrc
