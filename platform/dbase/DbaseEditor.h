// Changing a dBase table safely: values and deletions are made on a copy held
// in memory, and commit() writes the copy beside the table and renames it over
// the table. Until then, and whenever any step fails, the table on disk stays
// exactly as it was. An editor that is destroyed without commit() changes
// nothing, which is how a refused confirmation is honoured.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dbase/DbaseTable.h"
#include "platform/dbase/DbaseValue.h"
#include "platform/profile/AtomicFile.h"

class OGRFeature;

namespace tractview::dbase {

class DbaseEditor {
  public:
    // Throws DbaseError when the table cannot be read or is read-only.
    explicit DbaseEditor(const std::filesystem::path& file);
    ~DbaseEditor();
    DbaseEditor(const DbaseEditor&) = delete;
    DbaseEditor& operator=(const DbaseEditor&) = delete;

    // The edited copy: its fields, and its records with the edits made so far.
    const DbaseTable& table() const;

    // Stores `value` in one field of a record (numbered as DbaseTable numbers
    // them). Text is converted to the field's kind. Throws DbaseError, without
    // changing the copy, when the value does not suit the field or the record
    // does not exist or is deleted.
    void setValue(std::int64_t record, std::size_t field, const DbaseValue& value);

    // Marks a record deleted. It keeps its place in the file, so the records of
    // a shapefile stay paired with their shapes.
    void deleteRecord(std::int64_t record);

    // Replaces the table with the edited copy. Throws DbaseError when the table
    // has become read-only or the new file cannot be written; the table is then
    // unchanged. The editor is finished afterwards, whatever the outcome.
    void commit(profile::FileOps& ops = profile::FileOps::system());

  private:
    class MemoryCopy;

    void requireOpen() const;
    std::unique_ptr<OGRFeature> liveFeature(std::int64_t record) const;

    std::filesystem::path file_;
    std::unique_ptr<MemoryCopy> copy_;  // outlives table_, which reads it
    std::unique_ptr<DbaseTable> table_;
    bool broken_ = false;  // a write failed part-way; the copy is not to be trusted
};

}  // namespace tractview::dbase
