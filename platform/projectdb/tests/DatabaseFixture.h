// Project databases made by the tests from SQL text, in a temporary folder.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/dbase/tests/DbfFixture.h"

namespace tractview::projectdb::testing {

using dbase::testing::readBytes;
using dbase::testing::TempFolder;

inline void makeDatabase(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot create " + file.string());
    }
    char* message = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string error = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    if (result != SQLITE_OK) {
        throw std::runtime_error("cannot build " + file.string() + ": " + error);
    }
}

// The sample project's SQL text, or empty when the sources are not at hand.
inline std::string sampleProjectSql() {
    const char* source = std::getenv("TRACTVIEW_SOURCE_DIR");
    if (source == nullptr) {
        return {};
    }
    const std::filesystem::path sample = std::filesystem::path(source) / "sample";
    if (!std::filesystem::exists(sample / "project.sql")) {
        return {};
    }
    return readBytes(sample / "project.sql") + "\n" + readBytes(sample / "tracts.sql");
}

}  // namespace tractview::projectdb::testing
