// import-mdb: an Access database (Jet 3, Jet 4, ACE) copied into a new SQLite
// project database, read with mdbtools' library.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tractview::tvproject {

struct ImportedTable {
    std::string name;
    long long rows = 0;
    int indexes = 0;
};

struct ImportSummary {
    std::vector<ImportedTable> tables;
};

// Every user table with its columns (types mapped to SQLite's), rows and
// indexes. Dates become "YYYY-MM-DD HH:MM:SS" text, yes/no 1 or 0, texts UTF-8,
// binary and OLE columns blobs. All in one transaction; `target` must not exist
// and is removed again when the import fails. Throws ProjectError.
ImportSummary importMdb(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace tractview::tvproject
