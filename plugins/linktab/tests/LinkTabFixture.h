// A fixture that runs a test on each driver against freshly made tables:
//   parcels (name key, area, lots, grade, note, flag): six rows, among them
//            "O'Brien" and "LONG" whose note is 1500 characters;
//   events  (id, day): a date column;
//   blobs   (id, data): a 3000-byte value and a null one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "plugins/linktab/SqlTable.h"
#include "plugins/linktab/tests/OdbcTestSources.h"

namespace linktab_test {

inline constexpr int kParcelCount = 6;
inline constexpr std::size_t kLongNoteLength = 1500;
inline constexpr std::size_t kBlobLength = 3000;

// The bytes of the 3000-byte blob.
std::string BlobHex();
unsigned char BlobByte(std::size_t at);

class LinkTabTest : public testing::TestWithParam<Driver> {
  protected:
    void SetUp() override;

    Driver driver() const { return GetParam(); }
    TestSources& sources() const { return TestSources::Get(); }
    // Runs statements on the driver's test source; fails the test on error.
    void Run(const std::vector<std::string>& statements) const;
    // Opens a table through the plug-in's factory; null when it answers null.
    std::unique_ptr<SqlTable> Open(const std::string& table, const std::string& variant = {},
                                   const std::string& user = {},
                                   const std::string& password = {}) const;
    std::unique_ptr<SqlTable> OpenWithKey(const std::string& table, const std::string& key) const;
};

std::string ParamName(const testing::TestParamInfo<Driver>& info);

}  // namespace linktab_test

#define LINKTAB_ON_BOTH_DRIVERS(fixture)                                                 \
    INSTANTIATE_TEST_SUITE_P(                                                            \
        Drivers, fixture,                                                                \
        testing::Values(linktab_test::Driver::SQLite, linktab_test::Driver::PostgreSQL), \
        linktab_test::ParamName)
