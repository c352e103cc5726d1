// The test server (shared through CTest, or started for a program run by
// hand) and a fixture that connects through the plug-in's own factory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plugins/framework/Factory.h"
#include "plugins/kovasrc/EKovaTable.h"
#include "plugins/kovasrc/KovaBuild.h"
#include "plugins/kovasrc/KovaDataSource.h"
#include "plugins/kovasrc/KovaWorkspace.h"

namespace kovasrc_test {

// Empty when the server runs; else why it could not start.
const std::string& Unavailable();
const std::string& SocketDir();
// The database string of the test server: "<port>:postgres".
std::string DatabaseString();
// Runs SQL as the superuser; answers the first value (empty if none).
std::string Sql(const std::string& statement);
bool HasRealData();

class KovaTest : public testing::Test {
  protected:
    void SetUp() override;

    std::unique_ptr<EDataSource> Connect(const std::string& user = "postgres",
                                         const std::string& password = "");
    // A layer of the default data source, open or closed.
    std::unique_ptr<EKovaTable> OpenLayer(const std::string& name);
    // Every value of `field` over the record set, from its first record.
    static std::vector<std::string> Column(ERecordSet& set, const std::string& field);

    std::unique_ptr<EDataSourceFactory> factory;
    std::unique_ptr<EDataSource> source;
    std::unique_ptr<EWorkspace> workspace;
};

}  // namespace kovasrc_test
