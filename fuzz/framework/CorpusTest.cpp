// Runs the framework's fuzz targets over their seed corpora as ordinary tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/framework/FrameworkFuzzTargets.h"

namespace {

namespace fs = std::filesystem;

void RunCorpus(const char* name, int (*target)(const std::uint8_t*, std::size_t)) {
    const char* source = std::getenv("TRACTVIEW_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "TRACTVIEW_SOURCE_DIR is not set";
    int seeds = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(source) / "fuzz" / "framework" / "corpus" / name)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream stream(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(stream)),
                                std::istreambuf_iterator<char>());
        EXPECT_EQ(target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}

TEST(FrameworkFuzzCorpus, SqlQuerySeeds) {
    RunCorpus("sqlquery", FuzzSqlQuery);
}

TEST(FrameworkFuzzCorpus, BinIndexSeeds) {
    RunCorpus("binindex", FuzzBinIndex);
}

}  // namespace
