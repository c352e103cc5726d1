// The test server (shared through CTest, or started for a program run by
// hand) and a fixture that connects through the plug-in's own factory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
// Runs SQL as the superuser on the test server, or on the server whose socket
// is in `socketDir`; answers the first value (empty if none), or the first
// column.
std::string Sql(const std::string& statement);
std::vector<std::string> SqlColumn(const std::string& statement,
                                   const std::string& socketDir = SocketDir());
bool HasRealData();
// Runs a shell command; answers its exit status, with its output in `output`.
int RunCommand(const std::string& command, std::string& output);
// The repository, where the scripts are.
std::string SourceDir();
// The folder of this build's programs and libraries.
std::string BinDir();
// This build's plug-in library ("kovasrc80.dll" is libkovasrc80.so in the program folder).
std::string PluginLibrary();
// Runs the dsinfo program with `args` and its registry in `registryDir`; its
// output and errors pass through files in `workDir`. Answers the exit status
// (-1 when it did not exit normally).
int RunDsInfo(const std::vector<std::string>& args, const std::string& registryDir,
              const std::string& workDir, std::string& out, std::string& err);

class KovaTest : public testing::Test {
  protected:
    void SetUp() override;

    std::unique_ptr<EDataSource> Connect(const std::string& user = "postgres",
                                         const std::string& password = "");
    // A layer of the default data source, open or closed.
    std::unique_ptr<EKovaTable> OpenLayer(const std::string& name);
    // Every value of `field` over the record set, from its first record.
    static std::vector<std::string> Column(ERecordSet& set, const std::string& field);
    // The row ids of the record set from its first record, sorted.
    static std::vector<long> Ids(ERecordSet& set);

    std::unique_ptr<EDataSourceFactory> factory;
    std::unique_ptr<EDataSource> source;
    std::unique_ptr<EWorkspace> workspace;
};

}  // namespace kovasrc_test
