#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/Workspace.h"

class EDataSource;

namespace draftsrc {

// The drawings of a folder, each a feature table of the data source's kind.
class CadWorkspace : public EWorkspace {
  public:
    CadWorkspace(EDataSource* dataSource, std::string name, std::string folder,
                 int32_t featureKind);

    // Lists DWG, DXF and DGN files by extension, and DGN design files by
    // their content; hidden files and folders are passed over.
    bool GetTableNames(std::vector<std::string>& names, const ERuntimeClass* kind) override;
    // Throws EFileException (access denied) for a file that is not a drawing.
    std::unique_ptr<ETable> OpenTable(const std::string& name) override;
    const ERuntimeClass* GetDefaultTableKind() override;
    std::string GetName() override;
    EUserData* GetUserData() override;

    EDataSource* GetDataSource() const { return m_dataSource; }
    const std::string& GetFolder() const { return m_folder; }

  private:
    std::string m_name;
    EUserData m_userData;
    EDataSource* m_dataSource;
    std::string m_folder;
    int32_t m_featureKind;
};

}  // namespace draftsrc
