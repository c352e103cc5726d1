#pragma once

#include <memory>
#include <string>

#include "plugins/framework/Factory.h"

namespace draftsrc {

// Makes CAD data sources from a database string naming a feature kind and
// a folder of drawings.
class CadDataSourceFactory : public EDataSourceFactory {
  public:
    // Server empty and a database string with a known prefix followed by
    // an existing folder; m_lastError 5 (malformed), 7 (no such folder) or
    // 8 (not a folder) otherwise.
    bool CanConnect(const std::string& server, const std::string& user, const std::string& password,
                    const std::string& database) override;
    std::unique_ptr<EDataSource> CreateDataSource(const std::string& server,
                                                  const std::string& user,
                                                  const std::string& password,
                                                  const std::string& database) override;
};

}  // namespace draftsrc
