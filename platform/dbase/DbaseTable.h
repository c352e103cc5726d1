// Reading a dBase (.dbf) table: its fields in header order and its records.
//
// The table is read through GDAL's shapefile driver, which opens a lone .dbf
// as well as the attribute part of a shapefile. Text is decoded to UTF-8 from
// the code page the table names (openDecoded): its .cpg file, else the
// language driver byte of its header; Latin-1 when it names none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbase/DbaseField.h"
#include "platform/dbase/DbaseValue.h"

namespace tractview::dbase {

class DbaseTable {
  public:
    // Opens `file` for reading. Throws DbaseError when it is missing or is not
    // a dBase table.
    explicit DbaseTable(const std::filesystem::path& file);
    ~DbaseTable();
    DbaseTable(DbaseTable&&) noexcept;
    DbaseTable& operator=(DbaseTable&&) noexcept;

    const std::filesystem::path& path() const;

    const std::vector<DbaseField>& fields() const;
    // The position of the field called `name`, compared without regard to case.
    std::optional<std::size_t> fieldIndex(std::string_view name) const;

    // Records are numbered from 0 in file order. The count includes records
    // marked deleted, which readRecord() passes over.
    std::int64_t recordCount() const;

    // One value per field, or nothing when the record is marked deleted.
    // Throws DbaseError when the record is out of range or cannot be read.
    std::optional<std::vector<DbaseValue>> readRecord(std::int64_t record) const;

  private:
    friend class DbaseEditor;
    struct Dataset;

    // Opens `openPath` (a real file or a GDAL in-memory file). `encoding` is the
    // code page to decode with; nothing takes the one the table names.
    DbaseTable(const std::filesystem::path& file, const std::string& openPath,
               const std::optional<std::string>& encoding, bool forUpdate);

    std::unique_ptr<Dataset> dataset_;
};

}  // namespace tractview::dbase
